// The certificate of a run: its content on real PDF pages (read back with poppler), rows kept whole
// across pages, the overall verdict, and the command on the simulated bench and from the database.
#include "core/DataFolders.h"
#include "core/PinnedCalendar.h"
#include "program/MainProgram.h"
#include "results/RunResults.h"
#include "core/Settings.h"
#include "report/Certificate.h"
#include "report/CertificatePrint.h"
#include "report/CertificateTable.h"
#include "report/ui/QtPrinter.h"
#include "results/ResultReader.h"
#include "results/ResultStore.h"
#include "results/ScopeHistory.h"
#include "results/Uncertainty.h"
#include "results/SampleRecord.h"
#include "support/BenchStation.h"
#include "support/PdfText.h"
#include "verification/ProcedureRegistry.h"
#include "station/AppState.h"
#include "station/RunRecorder.h"
#include "station/TestState.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tests a whole verification would hold. The sample record has results for the first two only,
// so "Analog Bandwidth" is the one the certificate must list as not performed and the count must
// read 2 of 3.
const QStringList kCatalogue{"Offset Accuracy", "DC Voltage Measurement Accuracy", "Analog Bandwidth"};

// Prints to a PDF file and reads that same file back, so the tests judge what stands on the page
// and not the certificate's own idea of it.
PdfText printed(const Certificate &certificate, const QString &path)
{
    // A failed print is reported with EXPECT, since gtest's ASSERT macros return without a value
    // and cannot stand in a function that returns one.
    auto printer = QtPrinter::forPdfFile(path);
    EXPECT_TRUE(certificate.print(*printer));
    // The printer is destroyed before the file is opened for reading, so that nothing of the
    // document is still held by it.
    printer.reset();
    return PdfText::read(path);
}

// The page and line on which a word first stands, as pdftotext reads it.
QString lineOf(const PdfText &pdf, const QString &word, int *page = nullptr)
{
    // Takes the first occurrence in the document. A test must therefore ask for a word that does
    // not stand earlier on some other line, which is why many look up a value such as "Nordwerft"
    // and not its label.
    const PdfWord *w = pdf.find(word);
    // A missing word gives a text that names it, so the comparison in the test fails with a
    // readable message instead of a null pointer being followed. The page is then left as the
    // caller set it.
    if (!w)
        return QStringLiteral("(no word %1)").arg(word);
    if (page)
        *page = w->page;
    // The line is rebuilt from the height of the word's top edge on its page, so the result holds
    // the whole printed line, with the words parted by single blanks.
    return pdf.lineAt(w->page, w->yMin);
}

TEST(Certificate, NamesTheScopeTheBenchAndEveryRowWithItsMargin)
{
    RunRecord r = sampleRecord();
    // A second instrument whose name and reply hold an ampersand, commas and a slash; both are
    // compared below character for character.
    r.instruments.append({QStringLiteral("generator"), 28, QStringLiteral("Rohde&Schwarz,SME03,832145/011,1.13"),
                          QStringLiteral("R&S SME03")});
    QTemporaryDir dir;
    const Certificate certificate(r, kCatalogue);
    const PdfText pdf = printed(certificate, dir.filePath("certificate.pdf"));
    // The customer, the standards, the method and the deviations take a second page.
    ASSERT_EQ(pdf.pages, 2);

    EXPECT_EQ(lineOf(pdf, "Program"), "Program Osvanti PV 2.0.4");
    EXPECT_EQ(lineOf(pdf, "Station"), "Station bench7");
    EXPECT_EQ(lineOf(pdf, "Operator"), "Operator Ann");
    EXPECT_EQ(lineOf(pdf, "Comments"), "Comments after repair");
    EXPECT_EQ(lineOf(pdf, "Make"), "Make Tektronix");
    EXPECT_EQ(lineOf(pdf, "Model"), "Model TDS 420A");
    EXPECT_EQ(lineOf(pdf, "Firmware"), "Firmware 1.1e");
    EXPECT_EQ(lineOf(pdf, "Serial"), "Serial B010203");
    EXPECT_EQ(lineOf(pdf, "GPIB"), "GPIB address 1");
    // Hours and minutes are left open because they depend on the time zone the test runs in; the
    // seconds do not move with an offset in hours and minutes, so :53 is fixed. A zone without an
    // offset prints plain UTC.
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
    // The overall statement speaks of the oscilloscope, so this check relies on the search not
    // matching inside a longer word.
    EXPECT_EQ(pdf.find("scope"), nullptr);
    EXPECT_TRUE(lineOf(pdf, "SysSkew.dat").startsWith("SysSkew.dat 2026-03-1")) << lineOf(pdf, "SysSkew.dat").toStdString();
    EXPECT_EQ(lineOf(pdf, "Self"), "Self calibration Self Calibration has been succesfully performed.");

    // Every row: labels, limits, reading, the share of tolerance used, verdict.
    const QString ch1 = lineOf(pdf, "CH1");
    const QString ch2 = lineOf(pdf, "CH2");
    const QString ch3 = lineOf(pdf, "CH3");
    // The ends of the lines tell the three kinds of row apart: CH1 uses none of its tolerance, CH2
    // uses twice what is allowed and fails, and CH3 has a lower limit only and no reading, so
    // dashes stand for reading and share and the verdict stays open.
    EXPECT_TRUE(ch1.startsWith("CH1 1 mV/div") && ch1.endsWith(" 0 % PASS")) << ch1.toStdString();
    EXPECT_TRUE(ch2.startsWith("CH2 1 mV/div") && ch2.endsWith(" 200 % FAIL")) << ch2.toStdString();
    EXPECT_TRUE(ch3.startsWith("CH3 1 mV/div >=") && ch3.endsWith(" - - ????")) << ch3.toStdString();
    // The text form and the printed form must agree. The text pads its columns with blanks and the
    // PDF line does not, so simplified() reduces each run of blanks to one before the comparison;
    // left(3) is the channel label looked up on the page.
    for (const QString &line : certificate.text()) {
        if (line.startsWith("CH")) {
            EXPECT_EQ(lineOf(pdf, line.left(3)), line.simplified());
        }
    }
    EXPECT_TRUE(lineOf(pdf, "Offset").endsWith("Test: FAIL")) << lineOf(pdf, "Offset").toStdString();
    // A test that was run but holds no measurement still gets a line of its own, so it cannot be
    // mistaken for one that was not performed.
    EXPECT_EQ(lineOf(pdf, "no"), "no row recorded");
    EXPECT_EQ(lineOf(pdf, "Overall"), "Overall verdict: FAIL");
    // A test of the catalogue that did not run is listed, and the statement says the verification was partial.
    EXPECT_EQ(lineOf(pdf, "Analog"), "Analog Bandwidth not performed");
    EXPECT_TRUE(lineOf(pdf, "Partial").contains("2 of 3 tests performed")) << lineOf(pdf, "Partial").toStdString();
    // "Date:" with its colon is the blank to fill in by hand at the signature, a different word
    // from the "Date" of the run looked up above.
    EXPECT_EQ(lineOf(pdf, "Date:"), "Date: __________________");
    EXPECT_EQ(lineOf(pdf, "Page"), "Page 1 of 2");

    // The font names are read from the file itself, which shows that the proportional and the
    // fixed-width face were really used and not replaced by others.
    const QString fonts = PdfFontNames(dir.filePath("certificate.pdf"));
    EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("LiberationMono")) << fonts.toStdString();
}

TEST(Certificate, ARowIsNeverSplitAcrossPagesAndEveryPageIsCounted)
{
    RunRecord r = sampleRecord();
    // The sample's own rows go, so that the first test holds exactly the 140 rows made here and
    // the count below is exact.
    r.tests[0].measurements.clear();
    // The number is padded to three digits (R001 to R140), which makes each label a distinct word
    // of one length that can be looked up on the page. The readings step by 0.0001, so the rows
    // differ in more than their label.
    for (int i = 1; i <= 140; ++i)
        r.tests[0].measurements.append(sampleRow(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), 0.99, 1.01,
                                                 1.0 + i * 0.0001, QStringLiteral("PASS")));
    QTemporaryDir dir;
    const Certificate certificate(r, kCatalogue);
    const PdfText pdf = printed(certificate, dir.filePath("long.pdf"));
    ASSERT_GE(pdf.pages, 3);
    // The layout is made before printing; equal counts show that the printer put each laid-out
    // page on one sheet and did not break the text anew.
    EXPECT_EQ(pdf.pages, certificate.pages().size());
    // The expected rows come from the certificate's text, picked by R, three digits and a blank,
    // so headings and other lines are passed over.
    QStringList rows;
    for (const QString &line : certificate.text())
        if (line.contains(QRegularExpression("^R\\d{3} ")))
            rows.append(line.simplified());
    // Checked before the loop, since a shorter list would let the comparison below pass while rows
    // were lost.
    ASSERT_EQ(rows.size(), 140);
    // Rows are walked in record order, and the page may stay the same or grow but never fall back.
    // A row that is not found leaves its page at 0, which fails this check too.
    int previousPage = 1;
    for (const QString &row : rows) {
        int page = 0;
        // The whole row on one line of one page, in order.
        EXPECT_EQ(lineOf(pdf, row.section(' ', 0, 0), &page), row);
        EXPECT_GE(page, previousPage);
        previousPage = page;
    }
    // Each page is searched for itself, so a page without a footer fails under its own number; the
    // total in the footer must be the count of pages in the file.
    for (int page = 1; page <= pdf.pages; ++page) {
        const PdfWord *footer = pdf.find("Page", page);
        ASSERT_NE(footer, nullptr) << page;
        EXPECT_EQ(pdf.lineAt(page, footer->yMin), QStringLiteral("Page %1 of %2").arg(page).arg(pdf.pages));
        // Nothing runs into the footer.
        for (const PdfWord &w : pdf.words) {
            // Only words that start above the footer are compared; those on the footer's own line
            // share its height and would otherwise be taken for an overlap.
            if (w.page == page && w.text != "Page" && w.yMin < footer->yMin) {
                EXPECT_LT(w.yMax, footer->yMin) << w.text.toStdString();
            }
        }
    }
    // The table's head stays with the first row: it is not alone at the foot of a page.
    int headPage = 0;
    // The head is found by its word "Limits" and the first row by R001; both must be on one page.
    int firstRowPage = 0;
    lineOf(pdf, "Limits", &headPage);
    lineOf(pdf, "R001", &firstRowPage);
    EXPECT_EQ(headPage, firstRowPage);
}

TEST(Certificate, OnlyAWholePassingVerificationIsPass)
{
    // Two short names are enough here, since the verdict depends on which tests of the catalogue
    // were run and how they ended, not on what they are called.
    const QStringList catalogue{"a", "b"};
    // The cases show an order of precedence. A FAIL decides even when a test is missing; without
    // one, a missing test, an open verdict or a self calibration that did not pass keeps the
    // result from being PASS. For {"PASS"} against two tests the verdict is open and the statement
    // counts 1 of 2.
    const struct
    {
        // May be shorter than the catalogue: the tests beyond its end count as not performed. It
        // may not be longer, because each entry takes its name from the catalogue at the same
        // index.
        QStringList verdicts;   // of the tests a, b, ... in order
        bool selfCalibrationPassed;
        // The verdict of the sequence as a whole. It can hold back a result the single tests would
        // give: two PASS with "Incomplete" stay undecided.
        const char *sequence;
        // Compared exactly, so the leading blank in the undecided verdict is part of the value.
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
            r.tests.append({catalogue[i], {}, {}, TestVerdictNamed(c.verdicts[i]), {}, {}});
        // Set in every case, so the second flag alone decides and the statement says that the self
        // calibration did not pass, not that it was not run.
        r.selfCalibrationRan = true;
        r.selfCalibrationPassed = c.selfCalibrationPassed;
        r.sequenceVerdict = RunStateNamed(QLatin1String(c.sequence));
        // Names the case in any failure message, since all the cases share the same two checks.
        SCOPED_TRACE(c.verdicts.join(',').toStdString() + " " + c.sequence);
        EXPECT_EQ(Certificate::overallVerdict(r, catalogue), QLatin1String(c.overall));
        // Only the start is compared, because a statement can have more parts: a failure with a
        // test missing continues with the remark about the partial verification.
        EXPECT_TRUE(Certificate::overallStatement(r, catalogue).startsWith(QLatin1String(c.statement)))
            << Certificate::overallStatement(r, catalogue).toStdString();
    }
}

// An offset test run before and after the self calibration, its rows graded under a decision rule.
RunRecord phasedRecord(DecisionRule rule)
{
    RunRecord r = assessedRecord();
    r.decisionRule = rule;
    // Both phases are copies of one test and keep its name. That shared name is what lets the
    // certificate bring them together in one table, told apart by their phase.
    RecordTest found = r.tests[0];
    found.phase = QStringLiteral("as found");
    RecordTest left = r.tests[0];
    left.phase = QStringLiteral("as left");
    left.verdict = TestVerdict::Pass;
    // As left: CH1 well inside (U 0.25 mV, TUR 40), CH2 inside its limits but within U of one, CH3 without
    // an accuracy in the register.
    left.measurements[1].measured = 1.0099;
    // This row is what separates the two decision rules. If the upper limit is 1.01 V, a reading
    // of 1.0099 V leaves 0.1 mV, less than U = 0.25 mV: it passes by simple acceptance but does
    // not conform under a guard band.
    left.measurements[1].verdict = RowVerdict::Pass;
    left.measurements[1].uncertainty = 2.5e-4;
    left.measurements[1].tur = 2.0;
    // The row now has an uncertainty, so the reason for having none must go; the copy as found
    // keeps its reason and shows the other form of the line.
    left.measurements[1].noUncertainty.clear();
    // CH3 starts as a full copy of the passing CH1, so the missing uncertainty, taken away below,
    // is the only thing that can change its outcome.
    left.measurements[2] = left.measurements[0];
    left.measurements[2].labels = QStringList{QStringLiteral("CH3"), QStringLiteral("1 mV/div")};
    left.measurements[2].uncertainty.reset();
    left.measurements[2].tur.reset();
    left.measurements[2].noUncertainty = QStringLiteral("the register holds no DC voltage accuracy");
    // Conformity is worked out from the reading, verdict and uncertainty of the row, so it comes
    // after all the changes above; done earlier it would describe the old values.
    for (RecordMeasurement &m : left.measurements)
        m.conforms = Conformity(m, rule);
    r.tests = {found, left};
    // Clears the verdict of the sequence, so that the overall verdict comes from the tests and
    // their phases alone.
    r.sequenceVerdict = RunState::None;
    return r;
}

TEST(Certificate, AnUncertaintyIsShownWithTwoDigitsAndItsPrefix)
{
    // The prefix is chosen so that two significant digits can be read directly: 2.5e-4 V becomes
    // 250 µV, where the last zero is only a place holder. At 3.2e-14 s no prefix is used and the
    // value is written with its exponent.
    const struct
    {
        double u;
        const char *unit;
        const char *text;
    } cases[] = {{2.5e-4, "V", "250 µV"}, {0.0017, "V", "1.7 mV"}, {1.7e-9, "s", "1.7 ns"}, {3.2e-14, "s", "3.2e-14 s"}};
    for (const auto &c : cases) {
        RecordMeasurement m;
        m.unit = QLatin1String(c.unit);
        m.uncertainty = c.u;
        EXPECT_EQ(CertificateTable::uncertaintyValue(m), QString::fromUtf8(c.text)) << c.u;
    }
    // The ratio is cut off, not rounded: 189.7 gives 189 and 3.96 gives 3.9. Rounded, 3.96 would
    // read 4.0:1 and hide that it lies below the 4:1 mark. Small ratios keep one decimal, large
    // ones none.
    EXPECT_EQ(CertificateTable::ratioText(189.7), "189:1");
    EXPECT_EQ(CertificateTable::ratioText(3.96), "3.9:1");
}

TEST(Certificate, AReadingRoundedToItsUncertaintyWithItsCoverageAndRisk)
{
    // Builds one row with limits 0.35 V ± 20.8 mV and has it assessed against a calibrator with a
    // known accuracy, so the uncertainty, its coverage factor and the ratio come from the real
    // calculation and are not set by hand.
    const auto assessed = [](double measured, const char *verdict, const QList<double> &repeats) {
        RecordMeasurement m;
        m.labels = {QStringLiteral("CH1")};
        m.kind = LimitKind::TwoSided;
        m.low = 0.3292;
        m.high = 0.3708;
        m.nominal = 0.35;
        m.measured = measured;
        m.unit = QStringLiteral("V");
        // The verdict is handed in and not derived from the reading, so each case must give the
        // one that fits: 0.3707502 V is below the upper limit of 0.3708 V, 0.37081 V is above it.
        m.verdict = RowVerdictNamed(QLatin1String(verdict));
        m.reference = {QStringLiteral("calibrator"), StandardFunction::DcVoltage, {0.35}, 1e-4, 1, repeats};
        RecordStandard calibrator;
        calibrator.role = QStringLiteral("calibrator");
        // At 0.35 V, 0.02 % is 70 µV; with the floor of 10 µV this makes the 80 µV the cases below
        // start from.
        calibrator.accuracy.dcPercent = 0.02;
        calibrator.accuracy.dcFloor = 1e-5;
        // Comes last in the set-up, since it reads the limits, the reference and the standard and
        // fills in the uncertainty that the texts are made of.
        AssessRow(m, {calibrator}, DecisionRule::SimpleAcceptance);
        return m;
    };
    // The ratio uses U as it is printed. The combined parts are 54.5 µV, doubled 109 µV, shown as
    // 110 µV: 20.8 mV / 110 µV = 189. With three readings 4.53 x 582.3 µV = 2.64 mV goes up to 2.7
    // mV, and 20.8 / 2.7 = 7.7.
    const struct
    {
        const char *name;
        RecordMeasurement row;
        // The reading is rounded to the last digit of U: at U = 110 µV that is 0.01 mV, so
        // 0.35012345 V shows as 350.12 mV; at U = 2.7 mV it is 0.1 mV, so 0.35 V shows as 350.0
        // mV.
        const char *reading;
        // The whole line as expected. The probability is given only for readings near a limit, and
        // the degrees of freedom only where repeated readings make them few.
        const char *note;
    } cases[] = {
        // 80 uV / sqrt3 = 46.19 uV and 28.87 uV (neither dominates): U = 110 uV, k = 2, u = 55 uV, its last digit
        // 10 uV; 50 uV (0.909u) inside the limit leaves 18 % outside it, 10 uV (0.182u) beyond it 43 % within.
        {"near a limit", assessed(0.3707502, "PASS", {}), "370.75 mV",
         "U = 110 µV (k = 2), TUR 189:1; 18 % probability outside the limits"},
        {"well inside", assessed(0.35012345, "PASS", {}), "350.12 mV", "U = 110 µV (k = 2), TUR 189:1"},
        {"just beyond a limit", assessed(0.37081, "FAIL", {}), "370.81 mV",
         "U = 110 µV (k = 2), TUR 189:1; 43 % probability within the limits"},
        // Three readings 1 mV apart: s of the mean 577.4 uV with 2 degrees; u = 582.3 uV, 2.03 degrees: k = 4.53,
        // U = 2.7 mV.
        {"three repeated readings", assessed(0.35, "PASS", {0.349, 0.35, 0.351}), "350.0 mV",
         "U = 2.7 mV (k = 4.53, about 95 %, 2 degrees of freedom), TUR 7.7:1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CertificateTable::readingShown(c.row), QString::fromUtf8(c.reading));
        EXPECT_EQ(CertificateTable::uncertaintyText(c.row, DecisionRule::SimpleAcceptance).toStdString(), c.note);
    }
}

TEST(Certificate, EachRowWithItsUncertaintyTurAndConformityAsFoundAndAsLeft)
{
    // A catalogue of the one test that was run, so that no missing test makes the verification
    // partial.
    const QStringList catalogue{"Offset Accuracy"};
    QTemporaryDir dir;
    const RunRecord simple = phasedRecord(DecisionRule::SimpleAcceptance);
    const PdfText pdf = printed(Certificate(simple, catalogue), dir.filePath("simple.pdf"));
    // One table for the test: the result as left with the result as found beneath each row.
    EXPECT_EQ(lineOf(pdf, "Offset"), "Offset Accuracy As found: FAIL As left: PASS");
    EXPECT_TRUE(lineOf(pdf, "CH2").endsWith(" PASS")) << lineOf(pdf, "CH2").toStdString();
    const QStringList text = Certificate(simple, catalogue).text();
    // Finds the line n below the first one that starts with the row's label. The notes beneath a
    // row do not repeat its label, so they are reached by their distance: 1 is the note as left, 2
    // the one as found. Without a match the text is empty and the comparison fails.
    const auto after = [&text](const char *row, int n) {
        for (qsizetype at = 0; at + n < text.size(); ++at)
            if (text[at].startsWith(QLatin1String(row) + QLatin1Char(' ')))
                return text[at + n];
        return QString();
    };
    // The row's budget has one dominant rectangular part: k = 2 covers at least 95 %, stated beside U; the
    // reading as found is rounded to U's last digit (it showed "1.0000 V" before).
    EXPECT_EQ(after("CH1", 1), "As left: U = 250 µV (k = 2, at least 95 %), TUR 40:1");
    EXPECT_EQ(after("CH1", 2), "As found: 1.00000 V PASS, U = 250 µV (k = 2, at least 95 %), TUR 40:1");
    EXPECT_EQ(after("CH2", 1), "As left: U = 250 µV (k = 2), TUR 2.0:1 (below 4:1)");
    // Without an uncertainty there is nothing to round to, so the reading keeps its four decimals
    // and the reason stands where U would be.
    EXPECT_EQ(after("CH2", 2), "As found: 1.0200 V FAIL, no U: the register holds no DC voltage accuracy");
    EXPECT_EQ(after("CH3", 1), "As left: no U: the register holds no DC voltage accuracy");
    // The item as left passed: what failed as found, before the adjustment, does not fail it.
    EXPECT_NE(Certificate::overallVerdict(simple, catalogue), "FAIL");
    // The rule is looked up by its second word, "rule:", with the colon, which marks the line that
    // declares it.
    EXPECT_TRUE(lineOf(pdf, "rule:").startsWith("Decision rule: simple acceptance (ILAC-G8:09/2019)"))
        << lineOf(pdf, "rule:").toStdString();

    // Guarded acceptance: the row that passed as graded within U of its limit is never shown PASS, the row
    // without U is not decided, and the certificate does not pass the item.
    const RunRecord guarded = phasedRecord(DecisionRule::GuardedAcceptance);
    const PdfText strict = printed(Certificate(guarded, catalogue), dir.filePath("guarded.pdf"));
    const QStringList guardedText = Certificate(guarded, catalogue).text();
    EXPECT_TRUE(lineOf(strict, "CH1").endsWith(" PASS")) << lineOf(strict, "CH1").toStdString();
    // The row was graded PASS, and only the guard band turns it; the certificate uses a word of
    // its own for this, so it can be told from a row that failed its limits.
    EXPECT_TRUE(lineOf(strict, "CH2").endsWith(" NONCONFORM")) << lineOf(strict, "CH2").toStdString();
    EXPECT_TRUE(lineOf(strict, "CH3").endsWith(" ????")) << lineOf(strict, "CH3").toStdString();
    EXPECT_TRUE(guardedText.contains("As left: U = 250 µV (k = 2), TUR 2.0:1 (below 4:1); passed as graded, does not "
                                     "conform: within U of a limit"));
    // One row that does not conform under the rule fails the item, although no test as left has
    // the verdict FAIL.
    EXPECT_EQ(Certificate::overallVerdict(guarded, catalogue), "FAIL");
    // The count holds CH2 only. CH3 is undecided for want of an uncertainty, which is not the same
    // as nonconforming.
    EXPECT_TRUE(Certificate::overallStatement(guarded, catalogue).contains("1 rows that passed as graded do not conform"));
    EXPECT_TRUE(lineOf(strict, "rule:").startsWith("Decision rule: guarded acceptance (ILAC-G8:09/2019) with a guard band"))
        << lineOf(strict, "rule:").toStdString();
    // The brackets and the full stop belong to the word, because the text is split at blanks
    // alone.
    EXPECT_NE(strict.find("(ILAC-P14:09/2020)."), nullptr);
}

// The program's start on the full bench (automatic mode taken), then the offset test.
void runOffset(BenchStation &b)
{
    // The order is that of a real start: the tests are registered, the form is loaded, and the
    // answer is queued before FormActivate, which asks the question. Queued later, the answer
    // would not be there when it is needed.
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    b.op().queueAnswer(6);
    FormActivate(b.station());
    // Calls the offset test directly by its index, without going through a selection of tests on
    // the form.
    b.station().tests.TestProcedures[1](b.station());
}

// For the tests that go through the command and the results database. Each has a folder of its own
// for the PDF files, which QTemporaryDir removes by itself.
class CertificateCommand : public ::testing::Test
{
protected:
    // Removes the data of the run after each test. Several tests expect the first certificate
    // number to end in 000001, which holds only if no earlier test has left its runs behind.
    void TearDown() override { QDir(DataFolder()).removeRecursively(); }
    QTemporaryDir dir;
};

TEST_F(CertificateCommand, ThisRunOnTheBenchNamesEachInstrumentsReply)
{
    BenchStation b(QStringLiteral("auto"));
    runOffset(b);
    // The printer is queued before the command, which gets it as the answer to its print dialog.
    b.platform().queuePrinter(QtPrinter::forPdfFile(dir.filePath("run.pdf")));
    PrintCertificate(b.station());
    EXPECT_FALSE(b.station().app.CommandFailed);
    const PdfText pdf = PdfText::read(dir.filePath("run.pdf"));
    ASSERT_GE(pdf.pages, 1);
    const RunRecord &r = b.station().results.record();
    // Makes sure the loop below has something to check; with an empty list it would pass without a
    // single comparison.
    ASSERT_GE(r.instruments.size(), 5);
    for (const RecordInstrument &i : r.instruments) {
        EXPECT_NE(i.role, "scope");
        EXPECT_FALSE(i.name.isEmpty()) << i.role.toStdString();
        // Two lines are expected for each instrument: role, name and address, then its reply. The
        // reply is reduced to single blanks, as the lines read from the PDF are.
        for (const QString &expected : {QStringLiteral("%1 %2 GPIB address %3").arg(i.role, i.name).arg(i.address),
                                        i.identification.simplified()}) {
            // Every word's line is tried, not just the first match: roles and names can stand in
            // other parts of the certificate too, where lineOf would stop too early.
            bool found = false;
            for (const PdfWord &w : pdf.words)
                found = found || pdf.lineAt(w.page, w.yMin) == expected;
            EXPECT_TRUE(found) << expected.toStdString();
        }
    }
    EXPECT_EQ(lineOf(pdf, "Model"), "Model " + r.scopeModel);
    EXPECT_EQ(lineOf(pdf, "Firmware"), "Firmware " + r.scopeFirmware);
    // The heading is found by the first word of the test's own name, so the check follows the name
    // in the record.
    EXPECT_TRUE(lineOf(pdf, r.tests[0].name.section(' ', 0, 0)).endsWith("Test: PASS"));
}

TEST_F(CertificateCommand, WithNothingRunItIsTheScopesLastStoredRun)
{
    RunRecord older = sampleRecord();
    RunRecord newer = sampleRecord();
    // Thirty days later by its start. The comment given to it is how the printed certificate shows
    // which of the two runs was taken.
    newer.start = older.start.addDays(30);
    newer.comments = QStringLiteral("the newer one");
    {
        // The newer run is stored first, so the last one stored is not the last one made; the
        // command must choose by the start of the run. The block closes this store before the
        // bench opens the same database.
        ResultStore store(ResultsDatabaseTarget());
        ASSERT_EQ(store.store(newer), ResultStore::Outcome::Stored);
        ASSERT_EQ(store.store(older), ResultStore::Outcome::Stored);
    }
    BenchStation b(QStringLiteral("auto"));
    // Nothing is run on this bench. The serial alone tells the command whose stored runs to look
    // for.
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
    // The search for a run comes before the dialog, so the operator is not asked for a printer
    // when there is nothing to print.
    EXPECT_EQ(unknown.platform().printDialogsShown(), 0);
    ASSERT_EQ(unknown.view().lines().size(), 1);
    EXPECT_TRUE(unknown.view().lines()[0].startsWith("Print Certificate: nothing was verified in this run, and no run"))
        << unknown.view().lines()[0].toStdString();
}

// A record as an accredited lab's full run leaves it: the customer, the item as received, the conditions
// and the standards (one overdue on the day, one not in the register).
RunRecord labRecord()
{
    RunRecord r = sampleRecord();
    r.details.customerName = QStringLiteral("Nordwerft GmbH");
    // The line break parts the address into two printed lines; the label stands on the first of
    // them only.
    r.details.customerAddress = QStringLiteral("Kai 1\n24103 Kiel");
    r.details.received = QDate(2026, 3, 10);
    r.details.condition = QStringLiteral("case scratched, working");
    r.details.temperature = 23.4;
    r.details.humidity = 41.0;
    // The sample run is of 2026-03-14, so the calibrator, due on 2026-03-01, is overdue that day.
    // The generator is marked as not in the register and has neither serial, certificate nor
    // dates, which the table shows as dashes.
    r.standards = {{QStringLiteral("calibrator"), QStringLiteral("Fluke 5100A/B"), QStringLiteral("4711"),
                    QStringLiteral("K-17"), QStringLiteral("Cal Lab Nord"), QDate(2025, 3, 1), QDate(2026, 3, 1), true, {}},
                   {QStringLiteral("generator"), QStringLiteral("Tektronix SG 5030"), QString(), QString(), QString(),
                    QDate(), QDate(), false, {}}};
    return r;
}

Certificate::Issue labIssue(bool copy = false)
{
    Certificate::Issue issue;
    issue.lab.name = QStringLiteral("Kalibrierlabor Nord");
    issue.lab.address = QStringLiteral("Hafenstr. 3\n24103 Kiel");
    issue.lab.accreditationBody = QStringLiteral("DAkkS");
    issue.lab.accreditationNumber = QStringLiteral("D-K-12345-01-00");
    issue.lab.signatoryName = QStringLiteral("Dr. A. Berg");
    issue.lab.signatoryFunction = QStringLiteral("Head of Laboratory");
    // Number, date of issue, SHA-256 and copy mark. The hash has the 64 digits of a real one but a
    // plain pattern, as these tests only check that it is printed as given.
    issue.certificate = {QStringLiteral("KLN-2026-000042"), QDate(2026, 3, 15), QString(64, QLatin1Char('a')), copy};
    // Later than the date of issue, so a copy that showed the wrong one of the two dates would be
    // noticed.
    issue.printed = QDate(2026, 4, 1);
    return issue;
}

TEST(LabCertificate, StatesWhatAnAccreditedLabMustWithItsNumberOnEveryPage)
{
    RunRecord r = labRecord();
    // The rows are added to those of the sample, not put in their place: the length forces several
    // pages, while CH3 without a verdict stays and must turn up among the deviations.
    for (int i = 1; i <= 140; ++i)
        r.tests[0].measurements.append(sampleRow(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), 0.99, 1.01, 1.0,
                                                 QStringLiteral("PASS")));
    QTemporaryDir dir;
    const Certificate certificate(r, kCatalogue, labIssue());
    const PdfText pdf = printed(certificate, dir.filePath("lab.pdf"));
    ASSERT_GE(pdf.pages, 3);
    for (int page = 1; page <= pdf.pages; ++page) {
        // The number is looked for on each page by itself, so that a sheet parted from the others
        // can still be assigned to its certificate.
        const PdfWord *number = pdf.find("KLN-2026-000042", page);
        ASSERT_NE(number, nullptr) << page;
        EXPECT_EQ(pdf.lineAt(page, number->yMin), "Certificate KLN-2026-000042") << page;
        EXPECT_NE(pdf.find("Page", page), nullptr);
    }
    EXPECT_EQ(lineOf(pdf, "Kalibrierlabor"), "Kalibrierlabor Nord");
    EXPECT_EQ(lineOf(pdf, "Hafenstr."), "Hafenstr. 3");
    EXPECT_EQ(lineOf(pdf, "Accredited:"), "Accredited: DAkkS, D-K-12345-01-00");
    EXPECT_EQ(lineOf(pdf, "Customer"), "Customer");
    EXPECT_EQ(lineOf(pdf, "Nordwerft"), "Name Nordwerft GmbH");
    EXPECT_EQ(lineOf(pdf, "Kai"), "Address Kai 1");
    EXPECT_EQ(lineOf(pdf, "received"), "Date received 2026-03-10");
    EXPECT_EQ(lineOf(pdf, "Condition"), "Condition case scratched, working");
    EXPECT_EQ(lineOf(pdf, "issue"), "Date of issue 2026-03-15");
    EXPECT_EQ(lineOf(pdf, "Procedure"), "Procedure Performance verification of the TDS 400 series");
    EXPECT_EQ(lineOf(pdf, "Software"), "Software Osvanti PV 2.0.4, automatic mode");
    EXPECT_EQ(lineOf(pdf, "Temperature"), "Temperature 23.4 °C");
    EXPECT_EQ(lineOf(pdf, "Humidity"), "Humidity 41.0 % RH");
    // Traceability: serial, certificate and due date of each standard, and what is wrong with it.
    EXPECT_EQ(lineOf(pdf, "4711"), "calibrator Fluke 5100A/B 4711 K-17 2026-03-01 OVERDUE");
    EXPECT_EQ(lineOf(pdf, "SG"), "generator Tektronix SG 5030 - - - not in register");
    EXPECT_TRUE(lineOf(pdf, "Deviations").startsWith("Deviations and exclusions"));
    EXPECT_EQ(lineOf(pdf, "Tests"), "Tests not performed: Analog Bandwidth.");
    EXPECT_EQ(lineOf(pdf, "Without"), "Without a verdict: Offset Accuracy, CH3 1 mV/div.");
    // The table writes OVERDUE in capitals and the deviations use small letters, so this search,
    // which heeds case, reaches the sentence and not the table row.
    EXPECT_TRUE(lineOf(pdf, "overdue").startsWith("Reference standard calibrator Fluke 5100A/B serial 4711 was overdue"))
        << lineOf(pdf, "overdue").toStdString();
    EXPECT_EQ(lineOf(pdf, "relate"), "The results relate only to the item calibrated.");
    // The signatory beside the line to sign.
    EXPECT_EQ(lineOf(pdf, "Dr."), "Signature: ______________________________ Dr. A. Berg, Head of Laboratory");
    EXPECT_EQ(lineOf(pdf, "SHA-256:"), "Record SHA-256: " + QString(64, QLatin1Char('a')));
    // The end is said after the last row, on the last page, below everything but the footer.
    int endPage = 0;
    EXPECT_EQ(lineOf(pdf, "End", &endPage), "End of certificate");
    EXPECT_EQ(endPage, pdf.pages);
    const PdfWord *end = pdf.find("End");
    const PdfWord *footer = pdf.find("Page", pdf.pages);
    for (const PdfWord &w : pdf.words) {
        // Words whose top is within 1.0 of the footer's count as the footer line. An exact
        // comparison would fail on small differences in height between words on one line.
        if (w.page == pdf.pages && qAbs(w.yMin - footer->yMin) > 1.0) {
            // Equality is allowed because the words of the end line itself are among those
            // compared.
            EXPECT_LE(w.yMin, end->yMin) << w.text.toStdString();
        }
    }
    EXPECT_EQ(pdf.find("Copy,"), nullptr);

    // A copy differs from the first print in two places: a line with the date of printing, and the
    // mark behind the number.
    const Certificate copy(labRecord(), kCatalogue, labIssue(true));
    const PdfText again = printed(copy, dir.filePath("copy.pdf"));
    EXPECT_EQ(lineOf(again, "Copy,"), "Copy, printed 2026-04-01");
    EXPECT_EQ(again.lineAt(1, again.find("(copy)")->yMin), "Certificate KLN-2026-000042 (copy)");
}

TEST(LabCertificate, LeavesOutWhatTheLabDidNotStateAndSaysWhatWasNotGiven)
{
    RunRecord r = sampleRecord();
    // Only the lab's name and the signatory's function are given, with neither accreditation,
    // signatory name nor certificate number.
    Certificate::Issue issue;
    issue.lab.name = QStringLiteral("Kalibrierlabor Nord");
    issue.lab.signatoryFunction = QStringLiteral("Head of Laboratory");
    QTemporaryDir dir;
    const PdfText pdf = printed(Certificate(r, kCatalogue, issue), dir.filePath("plain.pdf"));
    EXPECT_EQ(lineOf(pdf, "Kalibrierlabor"), "Kalibrierlabor Nord");
    // What the lab leaves blank about itself drops out with its label, while missing facts about
    // the customer and the conditions are printed as "not stated". The two must not be mixed up:
    // the second kind is also listed among the deviations.
    EXPECT_EQ(pdf.find("Accredited:"), nullptr);
    EXPECT_EQ(lineOf(pdf, "Head"), "Signature: ______________________________ Head of Laboratory");
    EXPECT_EQ(lineOf(pdf, "Name"), "Name not stated");
    EXPECT_EQ(lineOf(pdf, "Temperature"), "Temperature not stated");
    EXPECT_TRUE(lineOf(pdf, "stated:").startsWith("Not stated: customer, date received, condition as received"))
        << lineOf(pdf, "stated:").toStdString();
}

TEST(LabCertificate, DeviationsAndExclusions)
{
    Laboratory lab;
    const struct
    {
        const char *name;
        // Applied to a fresh sample record for each case, so the cases do not influence one
        // another. Some replace the whole record, others change a single field.
        std::function<void(RunRecord &)> change;
        // Must match a whole entry of the list, since contains() on a string list compares
        // complete strings; part of a sentence is not enough.
        const char *line;   // a line the deviations hold
    } cases[] = {
        {"manual mode", [](RunRecord &r) { r.mode = QStringLiteral("manual"); },
         "Manual mode: the operator set up the sources by hand in place of the automatic bench."},
        {"no self calibration", [](RunRecord &r) { r.selfCalibrationRan = false; }, "The self calibration was not run."},
        {"no standard on the bus", [](RunRecord &r) { r.standards.clear(); },
         "No reference standard was identified on the bus: the standards used are not stated."},
        {"rows without U", [](RunRecord &r) { r = assessedRecord(); },
         "No measurement uncertainty is stated for 1 graded rows; the reason stands beneath each."},
        {"a TUR below 4:1",
         [](RunRecord &r) {
             // The assessed record is taken first and the ratio set after it, as the assignment
             // replaces everything. 3.5 is below the 4:1 mark, so exactly this row is counted.
             r = assessedRecord();
             r.tests[0].measurements[0].tur = 3.5;
         },
         "1 graded rows have a test uncertainty ratio below 4:1."},
        {"too warm", [](RunRecord &r) { r.details.temperature = 31.5; },
         "The ambient temperature of 31.5 °C is outside the range the verification is valid in (20.0 °C to 30.0 °C)."},
        {"unregistered",
         [](RunRecord &r) { r.standards = {{"calibrator", "Fluke 5100A/B", "9", "", "", QDate(), QDate(), false, {}}}; },
         "Reference standard calibrator Fluke 5100A/B serial 9 is not in the register."},
        {"overdue on the day of calibration",
         [](RunRecord &r) {
             // Due on 2026-03-13, one day before the run: the nearest date that is already
             // overdue.
             r.standards = {{"calibrator", "Fluke 5100A/B", "9", "K", "L", QDate(2025, 3, 1), QDate(2026, 3, 13), true, {}}};
         },
         "Reference standard calibrator Fluke 5100A/B serial 9 was overdue for calibration (due 2026-03-13)."},
        {"nothing given", [](RunRecord &) {},
         "Not stated: customer, date received, condition as received, ambient temperature, relative humidity."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunRecord r = sampleRecord();
        c.change(r);
        EXPECT_TRUE(Certificate::deviations(r, kCatalogue, lab).contains(QString::fromUtf8(c.line)))
            << Certificate::deviations(r, kCatalogue, lab).join('\n').toStdString();
    }
    // Due on the day itself is in date.
    RunRecord r = sampleRecord();
    // The other side of that limit: due on the day of the run. The list is joined to one text so
    // that the word is found in any sentence, whatever its wording.
    r.standards = {{"calibrator", "Fluke 5100A/B", "9", "K", "L", QDate(2025, 3, 1), QDate(2026, 3, 14), true, {}}};
    EXPECT_FALSE(Certificate::deviations(r, kCatalogue, lab).join('\n').contains("overdue"));
}

TEST_F(CertificateCommand, PrintedAgainItKeepsItsNumberAndSaysCopy)
{
    SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Laboratory"), QStringLiteral("CertificatePrefix"),
                QStringLiteral("KLN"));
    BenchStation b(QStringLiteral("auto"));
    runOffset(b);
    b.station().results.record().serial = QStringLiteral("B0778");
    // A print that fails takes the number, but the certificate is not issued until a print of it is whole.
    b.platform().queuePrinter(QtPrinter::forPdfFile(dir.filePath("no folder/first.pdf")));
    // The folder in the path does not exist, so the file cannot be written and the print fails
    // after the number has been assigned.
    PrintCertificate(b.station());
    EXPECT_TRUE(b.station().app.CommandFailed);
    // Cleared by hand, so that the checks in the loop speak of the next prints and not of this
    // failure.
    b.station().app.CommandFailed = false;
    // The first print that succeeds is the original, although it is the second try; only the one
    // after it is a copy.
    for (const char *file : {"first.pdf", "second.pdf"}) {
        b.platform().queuePrinter(QtPrinter::forPdfFile(dir.filePath(file)));
        PrintCertificate(b.station());
        EXPECT_FALSE(b.station().app.CommandFailed) << b.view().lines().join('\n').toStdString();
    }
    // Still 000001 after three prints: the number belongs to the run, so neither the failed try
    // nor the copy uses up another.
    const QString number = QStringLiteral("KLN-%1-000001").arg(QDate::currentDate().year());
    const PdfText first = PdfText::read(dir.filePath("first.pdf"));
    const PdfText second = PdfText::read(dir.filePath("second.pdf"));
    EXPECT_EQ(lineOf(first, number), "Certificate " + number);
    EXPECT_EQ(first.find("(copy)"), nullptr);
    ASSERT_NE(second.find("(copy)"), nullptr);
    EXPECT_EQ(second.lineAt(1, second.find("(copy)")->yMin), "Certificate " + number + " (copy)");
    EXPECT_TRUE(lineOf(second, "Copy,").startsWith("Copy, printed ")) << lineOf(second, "Copy,").toStdString();

    // The SHA-256 printed is the stored record's, and the history names both.
    ResultStore store(ResultsDatabaseTarget());
    ResultReader reader(store);
    // Read back from the database by the run's id, so the hash is worked out from what was stored
    // and not from the record in memory.
    const auto stored = reader.record(b.station().results.record().runId);
    ASSERT_TRUE(stored) << reader.error().toStdString();
    const QString sha = RecordSha256(*stored);
    EXPECT_EQ(lineOf(first, "SHA-256:"), "Record SHA-256: " + sha);
    ListHistory(b.station());
    EXPECT_TRUE(b.view().lines().join('\n').contains(QStringLiteral("    Certificate %1 issued %2, record SHA-256 %3")
                                                       .arg(number, QDate::currentDate().toString(Qt::ISODate), sha)))
        << b.view().lines().join('\n').toStdString();
    // Takes the prefix away again, so that it does not reach tests that follow.
    SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Laboratory"), QStringLiteral("CertificatePrefix"), {});
}

TEST_F(CertificateCommand, ItIsDatedByTheStationsCalendarAndItsNumberTakesTheYearOfIssue)
{
    SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Laboratory"), QStringLiteral("CertificatePrefix"),
                QStringLiteral("KLN"));
    // Two benches on one database, either side of a new year: the key goes on, the year turns.
    const struct
    {
        // The two moments are 25 minutes apart, on either side of midnight at the new year.
        QDateTime now;
        // The running number goes from 000001 to 000002 and does not start again with the year;
        // only the year in the middle changes.
        const char *number;
        const char *issued;
        const char *started;
    } prints[] = {
        {QDateTime(QDate(2026, 12, 31), QTime(23, 40)), "KLN-2026-000001", "2026-12-31", "2026-12-31 23:40"},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 5)), "KLN-2027-000002", "2027-01-01", "2027-01-01 00:05"},
    };
    for (const auto &p : prints) {
        SCOPED_TRACE(p.number);
        BenchStation b(QStringLiteral("auto"));
        // Set before the test is run, because the start of the run as well as the date of issue
        // must come from this calendar.
        b.station().setCalendar(std::make_unique<PinnedCalendar>(p.now));
        runOffset(b);
        const QString file = dir.filePath(QLatin1String(p.number) + QStringLiteral(".pdf"));
        b.platform().queuePrinter(QtPrinter::forPdfFile(file));
        PrintCertificate(b.station());
        ASSERT_FALSE(b.station().app.CommandFailed) << b.view().lines().join('\n').toStdString();
        const PdfText pdf = PdfText::read(file);
        EXPECT_EQ(lineOf(pdf, QLatin1String(p.number)), QStringLiteral("Certificate ") + QLatin1String(p.number));
        EXPECT_EQ(lineOf(pdf, "issue"), QStringLiteral("Date of issue ") + QLatin1String(p.issued));
        // Compared up to the minute; the seconds and the time zone that follow are left open.
        EXPECT_TRUE(lineOf(pdf, "time").startsWith(QStringLiteral("Date and time ") + QLatin1String(p.started)))
            << lineOf(pdf, "time").toStdString();
    }
    SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Laboratory"), QStringLiteral("CertificatePrefix"), {});
}

TEST_F(CertificateCommand, WithoutANumberFromTheDatabaseNothingIsPrinted)
{
    const struct
    {
        // One setting means that there is no database at all, the other names one that cannot be
        // reached. Both leave the certificate without a number, but the reasons shown differ.
        const char *setting;
        const char *why;
    } cases[] = {
        {"none", "Print Certificate: the certificate was not printed: its number could not be assigned: the number comes "
                 "from the results database, and there is no results database (ResultsDatabase is none)."},
        {"postgresql://pv@127.0.0.1:1/results",
         "Print Certificate: the certificate was not printed: its number could not be assigned: the results database "
         "postgresql://pv@127.0.0.1:1/results did not take the run: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        // Saved before the bench is made, so that the station works with this setting from its
        // start.
        SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"),
                    QLatin1String(c.setting));
        BenchStation b(QStringLiteral("auto"));
        runOffset(b);
        PrintCertificate(b.station());
        EXPECT_TRUE(b.station().app.CommandFailed);
        // The number is asked for before the dialog is shown, so a failure here does not leave the
        // operator with a chosen printer and no certificate.
        EXPECT_EQ(b.platform().printDialogsShown(), 0);
        ASSERT_FALSE(b.view().lines().isEmpty());
        // The last line is taken because the run may have written others before it. Only its start
        // is compared, since the second reason goes on with details of the failed connection.
        EXPECT_TRUE(b.view().lines().last().startsWith(QLatin1String(c.why))) << b.view().lines().last().toStdString();
    }
    // Puts the database setting back, so that later tests do not run without a database.
    SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"), {});
}

} // namespace
