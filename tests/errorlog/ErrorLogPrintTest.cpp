/*
 * Prints the error log of a simulated bench to a real PDF, then reads the PDF back and measures
 * it. The viewer fills its list on activation, and the printer queued on the platform is what the
 * print dialog hands over, so it has to be queued before PrintErrorLog runs; with nothing queued
 * the dialog counts as cancelled. Between them the tests pin down the header and entry positions,
 * the copies, the break onto a second page, a chosen page range and the cancelled print.
 */
#include "errorlog/ErrorLogViewer.h"
#include "report/ui/QtPrinter.h"
#include "support/PdfText.h"
#include "ErrorLogBench.h"
#include "station/AppState.h"

#include <QDate>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

TEST(ErrorLogPrint, TwoCopiesAreTwoDocumentsWithTheHeaderAndEveryEntry)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("errorlog.pdf"));
    StartedBench s = benchWithLog(faultEntries(3));
    ErrorLogViewer viewer(s.b.station());
    viewer.Activate();
    s.b.platform().queuePrinter(QtPrinter::forPdfFile(path, 2));
    viewer.PrintErrorLog();
    EXPECT_FALSE(s.b.station().app.CommandFailed);

    const PdfText pdf = PdfText::read(path);
    ASSERT_EQ(pdf.pages, 2);
    const QString header = QStringLiteral("Error Log from TDS 420A, S/N ________________ / ")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const PdfWord *from = pdf.find(QStringLiteral("Error"), page);
        ASSERT_NE(from, nullptr);
        EXPECT_NEAR(from->xMin, 8.0, 0.3);
        EXPECT_NEAR(from->yMin, 15.0, 0.6);
        EXPECT_EQ(pdf.lineAt(page, from->yMin), header);
        // One blank line's space after the header, then the entries 5 mm apart.
        for (int i = 1; i <= 3; ++i) {
            // With the header at y, entry i sits at y + 5 * (i + 1): E1 is 10 mm below it and E3
            // is 20 mm below.
            EXPECT_EQ(pdf.lineAt(page, from->yMin + 5.0 * (i + 1), 0.3), QStringLiteral("E%1 fault").arg(i));
            const PdfWord *entry = pdf.find(QStringLiteral("E%1").arg(i), page);
            ASSERT_NE(entry, nullptr);
            EXPECT_NEAR(entry->xMin, 8.0, 0.3);
        }
    }
    const QString fonts = PdfFontNames(path);
    // The two fonts share their metrics, so the positions measured above hold with either one.
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationSansNarrow")) || fonts.contains(QLatin1String("ArialNarrow")))
        << qPrintable(fonts);
}

TEST(ErrorLogPrint, ALongLogGoesOnOverFurtherPages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    StartedBench s = benchWithLog(faultEntries(80));
    ErrorLogViewer viewer(s.b.station());
    viewer.Activate();
    ASSERT_EQ(viewer.List1().size(), 80);
    s.b.platform().queuePrinter(QtPrinter::forPdfFile(path, 1));
    viewer.PrintErrorLog();
    const PdfText pdf = PdfText::read(path);
    // 80 entries at 5 mm need 400 mm, which cannot fit above the 287 mm line checked below, so a
    // second page is required.
    ASSERT_EQ(pdf.pages, 2);
    for (int i = 1; i <= 80; ++i) {
        const PdfWord *entry = pdf.find(QStringLiteral("E%1").arg(i));
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_LT(entry->yMax, 287.0) << i;
    }
}

TEST(ErrorLogPrint, ARangeOfPagesChosenInTheDialogIsWhatIsPrinted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("second.pdf"));
    StartedBench s = benchWithLog(faultEntries(80));
    ErrorLogViewer viewer(s.b.station());
    viewer.Activate();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPrintRange(QPrinter::PageRange);
    // Printer pages count from 1. The resulting PDF has a single page, which holds the second page
    // of the log.
    printer->setFromTo(2, 2);
    s.b.platform().queuePrinter(std::make_unique<QtPrinter>(std::move(printer)));
    viewer.PrintErrorLog();
    const PdfText pdf = PdfText::read(path);
    ASSERT_EQ(pdf.pages, 1);
    EXPECT_EQ(pdf.find(QStringLiteral("E1")), nullptr);
    EXPECT_NE(pdf.find(QStringLiteral("E80")), nullptr);
    EXPECT_EQ(pdf.find(QStringLiteral("Error")), nullptr) << "the header is on the first page";
}

TEST(ErrorLogPrint, CancelPrintsNothing)
{
    StartedBench s = benchWithLog(faultEntries(2));
    ErrorLogViewer viewer(s.b.station());
    viewer.Activate();
    // Empties the record so that the question check below covers the cancelled print alone.
    s.b.op().clearRecord();
    viewer.PrintErrorLog();
    EXPECT_EQ(s.b.platform().printDialogsShown(), 1);
    EXPECT_TRUE(s.b.op().questions().isEmpty());
    EXPECT_EQ(s.b.view().pointer(), MainView::Pointer::Default);
}
