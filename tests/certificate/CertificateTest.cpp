// The certificate of a run: its content on real PDF pages (read back with poppler), rows kept whole
// across pages, the overall verdict, and the command on the simulated bench and from the database.
#include "core/DataFolders.h"
#include "program/MainProgram.h"
#include "results/RunResults.h"
#include "core/Settings.h"
#include "report/Certificate.h"
#include "report/CertificatePrint.h"
#include "report/ui/QtPrinter.h"
#include "results/ResultStore.h"
#include "results/SampleRecord.h"
#include "support/BenchStation.h"
#include "support/PdfText.h"
#include "verification/ProcedureRegistry.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QStringList kCatalogue{"Offset Accuracy", "DC Voltage Measurement Accuracy", "Analog Bandwidth"};

PdfText printed(const Certificate &certificate, const QString &path)
{
    auto printer = QtPrinter::forPdfFile(path);
    EXPECT_TRUE(certificate.print(*printer));
    printer.reset();
    return PdfText::read(path);
}

// The page and line on which a word first stands, as pdftotext reads it.
QString lineOf(const PdfText &pdf, const QString &word, int *page = nullptr)
{
    const PdfWord *w = pdf.find(word);
    if (!w)
        return QStringLiteral("(no word %1)").arg(word);
    if (page)
        *page = w->page;
    return pdf.lineAt(w->page, w->yMin);
}

TEST(Certificate, NamesTheScopeTheBenchAndEveryRowWithItsMargin)
{
    RunRecord r = sampleRecord();
    r.instruments.append({QStringLiteral("generator"), 28, QStringLiteral("Rohde&Schwarz,SME03,832145/011,1.13"),
                          QStringLiteral("R&S SME03")});
    QTemporaryDir dir;
    const Certificate certificate(r, kCatalogue);
    const PdfText pdf = printed(certificate, dir.filePath("certificate.pdf"));
    ASSERT_EQ(pdf.pages, 1);

    EXPECT_EQ(lineOf(pdf, "Program"), "Program Osvanti PV 2.0.4");
    EXPECT_EQ(lineOf(pdf, "Station"), "Station bench7");
    EXPECT_EQ(lineOf(pdf, "Operator"), "Operator Ann");
    EXPECT_EQ(lineOf(pdf, "Comments"), "Comments after repair");
    EXPECT_EQ(lineOf(pdf, "Model"), "Model TDS 420A");
    EXPECT_EQ(lineOf(pdf, "Firmware"), "Firmware 1.1e");
    EXPECT_EQ(lineOf(pdf, "Serial"), "Serial B010203");
    EXPECT_EQ(lineOf(pdf, "GPIB"), "GPIB address 1");
    EXPECT_TRUE(QRegularExpression("^Date and time 2026-03-14 \\d\\d:\\d\\d:53 UTC([+-]\\d\\d:\\d\\d)?$")
                    .match(lineOf(pdf, "Date"))
                    .hasMatch())
        << lineOf(pdf, "Date").toStdString();
    // Each reference instrument by role, make and model and address, then its reply verbatim; the scope
    // under test is none of them.
    EXPECT_EQ(lineOf(pdf, "calibrator"), "calibrator Fluke 5100A/B GPIB address 4");
    EXPECT_EQ(lineOf(pdf, "0.!"), "0.!");
    EXPECT_EQ(lineOf(pdf, "generator"), "generator R&S SME03 GPIB address 28");
    EXPECT_EQ(lineOf(pdf, "Rohde&Schwarz,SME03,832145/011,1.13"), "Rohde&Schwarz,SME03,832145/011,1.13");
    EXPECT_EQ(pdf.find("scope"), nullptr);
    EXPECT_TRUE(lineOf(pdf, "SysSkew.dat").startsWith("SysSkew.dat 2026-03-1")) << lineOf(pdf, "SysSkew.dat").toStdString();
    EXPECT_EQ(lineOf(pdf, "Self"), "Self calibration Self Calibration has been succesfully performed.");

    // Every row: labels, limits, reading, the share of tolerance used, verdict.
    const QString ch1 = lineOf(pdf, "CH1");
    const QString ch2 = lineOf(pdf, "CH2");
    const QString ch3 = lineOf(pdf, "CH3");
    EXPECT_TRUE(ch1.startsWith("CH1 1 mV/div") && ch1.endsWith(" 0 % PASS")) << ch1.toStdString();
    EXPECT_TRUE(ch2.startsWith("CH2 1 mV/div") && ch2.endsWith(" 200 % FAIL")) << ch2.toStdString();
    EXPECT_TRUE(ch3.startsWith("CH3 1 mV/div >=") && ch3.endsWith(" - - ????")) << ch3.toStdString();
    for (const QString &line : certificate.text()) {
        if (line.startsWith("CH")) {
            EXPECT_EQ(lineOf(pdf, line.left(3)), line.simplified());
        }
    }
    EXPECT_TRUE(lineOf(pdf, "Offset").endsWith("Test: FAIL")) << lineOf(pdf, "Offset").toStdString();
    EXPECT_EQ(lineOf(pdf, "no"), "no row recorded");
    EXPECT_EQ(lineOf(pdf, "Overall"), "Overall verdict: FAIL");
    // A test of the catalogue that did not run is listed, and the statement says the verification was partial.
    EXPECT_EQ(lineOf(pdf, "Analog"), "Analog Bandwidth not performed");
    EXPECT_TRUE(lineOf(pdf, "Partial").contains("2 of 3 tests performed")) << lineOf(pdf, "Partial").toStdString();
    EXPECT_TRUE(lineOf(pdf, "Signature:").contains("Date:"));
    EXPECT_EQ(lineOf(pdf, "Page"), "Page 1 of 1");

    const QString fonts = PdfFontNames(dir.filePath("certificate.pdf"));
    EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("LiberationMono")) << fonts.toStdString();
}

TEST(Certificate, ARowIsNeverSplitAcrossPagesAndEveryPageIsCounted)
{
    RunRecord r = sampleRecord();
    r.tests[0].measurements.clear();
    for (int i = 1; i <= 140; ++i)
        r.tests[0].measurements.append(sampleRow(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), 0.99, 1.01,
                                                 1.0 + i * 0.0001, QStringLiteral("PASS")));
    QTemporaryDir dir;
    const Certificate certificate(r, kCatalogue);
    const PdfText pdf = printed(certificate, dir.filePath("long.pdf"));
    ASSERT_GE(pdf.pages, 3);
    EXPECT_EQ(pdf.pages, certificate.pages().size());
    QStringList rows;
    for (const QString &line : certificate.text())
        if (line.contains(QRegularExpression("^R\\d{3} ")))
            rows.append(line.simplified());
    ASSERT_EQ(rows.size(), 140);
    int previousPage = 1;
    for (const QString &row : rows) {
        int page = 0;
        // The whole row on one line of one page, in order.
        EXPECT_EQ(lineOf(pdf, row.section(' ', 0, 0), &page), row);
        EXPECT_GE(page, previousPage);
        previousPage = page;
    }
    for (int page = 1; page <= pdf.pages; ++page) {
        const PdfWord *footer = pdf.find("Page", page);
        ASSERT_NE(footer, nullptr) << page;
        EXPECT_EQ(pdf.lineAt(page, footer->yMin), QStringLiteral("Page %1 of %2").arg(page).arg(pdf.pages));
        // Nothing runs into the footer.
        for (const PdfWord &w : pdf.words) {
            if (w.page == page && w.text != "Page" && w.yMin < footer->yMin) {
                EXPECT_LT(w.yMax, footer->yMin) << w.text.toStdString();
            }
        }
    }
    // The table's head stays with the first row: it is not alone at the foot of a page.
    int headPage = 0;
    int firstRowPage = 0;
    lineOf(pdf, "Limits", &headPage);
    lineOf(pdf, "R001", &firstRowPage);
    EXPECT_EQ(headPage, firstRowPage);
}

TEST(Certificate, OnlyAWholePassingVerificationIsPass)
{
    const QStringList catalogue{"a", "b"};
    const struct
    {
        QStringList verdicts;   // of the tests a, b, ... in order
        bool selfCalibrationPassed;
        const char *sequence;
        const char *overall;
        const char *statement;   // the start of the overall statement
    } cases[] = {
        {{"PASS", "PASS"}, true, "Passed", "PASS", "The oscilloscope passed the self calibration and all 2 tests"},
        {{"PASS", "PASS"}, true, "", "PASS", "The oscilloscope passed"},
        {{"PASS", "PASS"}, false, "", " ????", "Partial verification: the self calibration did not pass"},
        {{"PASS", "FAIL"}, true, "Failed", "FAIL", "The oscilloscope failed"},
        {{"PASS", "STOPPED"}, true, "", " ????", "A test ended without a verdict"},
        {{"PASS", ""}, true, "", " ????", "A test ended without a verdict"},
        {{"PASS", "PASS"}, true, "Incomplete", " ????", "A test ended without a verdict"},
        {{"PASS"}, true, "", " ????", "Partial verification: 1 of 2 tests performed"},
        {{"FAIL"}, true, "Failed", "FAIL", "The oscilloscope failed the performance verification. Partial verification"},
        {{}, false, "", " ????", "Partial verification: 0 of 2 tests performed"},
    };
    for (const auto &c : cases) {
        RunRecord r;
        for (qsizetype i = 0; i < c.verdicts.size(); ++i)
            r.tests.append({catalogue[i], {}, {}, c.verdicts[i], {}});
        r.selfCalibrationRan = true;
        r.selfCalibrationPassed = c.selfCalibrationPassed;
        r.sequenceVerdict = QLatin1String(c.sequence);
        SCOPED_TRACE(c.verdicts.join(',').toStdString() + " " + c.sequence);
        EXPECT_EQ(Certificate::overallVerdict(r, catalogue), QLatin1String(c.overall));
        EXPECT_TRUE(Certificate::overallStatement(r, catalogue).startsWith(QLatin1String(c.statement)))
            << Certificate::overallStatement(r, catalogue).toStdString();
    }
}

class CertificateCommand : public ::testing::Test
{
protected:
    void TearDown() override { QDir(DataFolder()).removeRecursively(); }
    QTemporaryDir dir;
};

TEST_F(CertificateCommand, ThisRunOnTheBenchNamesEachInstrumentsReply)
{
    BenchStation b(QStringLiteral("auto"));
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    b.op().queueAnswer(6);
    FormActivate(b.station());
    b.station().tests.TestProcedures[1](b.station());
    b.platform().queuePrinter(QtPrinter::forPdfFile(dir.filePath("run.pdf")));
    PrintCertificate(b.station());
    EXPECT_FALSE(b.station().app.CommandFailed);
    const PdfText pdf = PdfText::read(dir.filePath("run.pdf"));
    ASSERT_GE(pdf.pages, 1);
    const RunRecord &r = b.station().results.record();
    ASSERT_GE(r.instruments.size(), 5);
    for (const RecordInstrument &i : r.instruments) {
        EXPECT_NE(i.role, "scope");
        EXPECT_FALSE(i.name.isEmpty()) << i.role.toStdString();
        for (const QString &expected : {QStringLiteral("%1 %2 GPIB address %3").arg(i.role, i.name).arg(i.address),
                                        i.identification.simplified()}) {
            bool found = false;
            for (const PdfWord &w : pdf.words)
                found = found || pdf.lineAt(w.page, w.yMin) == expected;
            EXPECT_TRUE(found) << expected.toStdString();
        }
    }
    EXPECT_EQ(lineOf(pdf, "Model"), "Model " + r.scopeModel);
    EXPECT_EQ(lineOf(pdf, "Firmware"), "Firmware " + r.scopeFirmware);
    EXPECT_TRUE(lineOf(pdf, r.tests[0].name.section(' ', 0, 0)).endsWith("Test: PASS"));
}

TEST_F(CertificateCommand, WithNothingRunItIsTheScopesLastStoredRun)
{
    RunRecord older = sampleRecord();
    RunRecord newer = sampleRecord();
    newer.start = older.start.addDays(30);
    newer.comments = QStringLiteral("the newer one");
    {
        ResultStore store(ResultsDatabaseTarget());
        ASSERT_EQ(store.store(newer), ResultStore::Outcome::Stored);
        ASSERT_EQ(store.store(older), ResultStore::Outcome::Stored);
    }
    BenchStation b(QStringLiteral("auto"));
    b.station().results.record().serial = older.scopeSerial;
    b.platform().queuePrinter(QtPrinter::forPdfFile(dir.filePath("last.pdf")));
    PrintCertificate(b.station());
    EXPECT_FALSE(b.station().app.CommandFailed);
    const PdfText pdf = PdfText::read(dir.filePath("last.pdf"));
    EXPECT_EQ(lineOf(pdf, "Comments"), "Comments the newer one");
    EXPECT_TRUE(lineOf(pdf, "CH2").endsWith("200 % FAIL"));

    // An unknown serial: no dialog, the reason on the display, the command failed.
    BenchStation unknown(QStringLiteral("auto"));
    unknown.station().results.record().serial = QStringLiteral("NOSUCH");
    PrintCertificate(unknown.station());
    EXPECT_TRUE(unknown.station().app.CommandFailed);
    EXPECT_EQ(unknown.platform().printDialogsShown(), 0);
    ASSERT_EQ(unknown.view().lines().size(), 1);
    EXPECT_TRUE(unknown.view().lines()[0].startsWith("Print Certificate: nothing was verified in this run, and no run"))
        << unknown.view().lines()[0].toStdString();
}

} // namespace
