/*
 * Prints display texts through a real QPrinter into PDF files and reads the words back with their
 * positions, to check layout, page counts, footers, copies and page ranges. A test sets the
 * display text on a SimStation, queues a printer on its platform and calls PrintStart, which takes
 * the queued printer as the one chosen in the dialog; an empty queue stands for Cancel. Both must
 * therefore be set before the call. The helpers PrintAt and PrintMove are checked separately
 * against a printer that only records. Positions read from a PDF are in millimetres, those of the
 * recording printer in twips.
 */
#include "report/PrintModule.h"
#include "station/PrinterObject.h"
#include "report/ui/QtPrinter.h"
#include "support/PdfText.h"
#include "support/SimStation.h"
#include "station/AppState.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A display of n lines "Lnn text nn", joined with CR LF.
QString displayOf(int n, bool endsWithLineBreak = false)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(QStringLiteral("L%1 text %1").arg(i, 2, 10, QLatin1Char('0')));
    return lines.join(QStringLiteral("\r\n")) + (endsWithLineBreak ? QStringLiteral("\r\n") : QString());
}

// The file is read as soon as PrintStart returns, so the document must be finished by then. Each
// call within a folder needs a file name of its own.
PdfText printToPdf(SimStation &sim, const QString &display, const QString &path, int copies = 1)
{
    sim.view().setDisplayText(display);
    sim.platform().queuePrinter(QtPrinter::forPdfFile(path, copies));
    PrintStart(sim.station());
    return PdfText::read(path);
}

// What the print helpers did to the printer object.
class RecordingPrinter : public PrinterObject
{
public:
    // Holds the printer's state at the moment of one Print call, so later moves and colour changes
    // do not alter what was recorded.
    struct Printed
    {
        QString text;
        double x;
        double y;
        uint32_t colour;
    };

    QString DeviceName() const override { return QStringLiteral("recording"); }
    int Copies() const override { return 1; }
    void SetFont(const QString &, double) override {}
    void SetForeColor(uint32_t rgb) override { m_colour = rgb; }
    bool Print(const QString &text) override
    {
        // The position comes from the printer's own CurrentX and CurrentY, which the helpers set
        // before printing. Nothing is advanced here, so each difference between two records is the
        // work of the helpers alone.
        printed.append({text, CurrentX, CurrentY, m_colour});
        return true;
    }
    bool NewPage() override { return true; }
    bool EndDoc() override { return true; }

    QList<Printed> printed;

private:
    // A starting colour that none of the cases expects, so a print helper that forgot to set the
    // colour would be noticed even where black is wanted.
    uint32_t m_colour = 0x123456;
};

} // namespace

TEST(PrintReport, PageGeometryFontAndFootersOnRealOutput)
{
    QTemporaryDir dir;
    SimStation sim;
    // With 48 lines to a page, 49 is the smallest number that needs a second one.
    const PdfText pdf = printToPdf(sim, displayOf(49), dir.filePath(QStringLiteral("report.pdf")));
    ASSERT_EQ(pdf.pages, 2);

    const PdfWord *first = pdf.find(QStringLiteral("L01"), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->xMin, 20.0, 0.3);
    // The vertical tolerance is wider here because the top of the word's box need not coincide
    // exactly with the print position. The distances below are measured from this first line,
    // where that offset cancels out, and can be held to 0.1 mm.
    EXPECT_NEAR(first->yMin, 20.0, 0.6);
    // 48 lines on the first page at a 5 mm pitch, the 48th at 255 mm; the 49th alone on the second.
    for (int i = 2; i <= 48; ++i) {
        const PdfWord *word = pdf.find(QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0')), 1);
        ASSERT_NE(word, nullptr) << i;
        EXPECT_NEAR(word->yMin - first->yMin, 5.0 * (i - 1), 0.1) << i;
        EXPECT_NEAR(word->xMin, first->xMin, 0.05) << i;
    }
    const PdfWord *last = pdf.find(QStringLiteral("L49"), 2);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->yMin, first->yMin, 0.05);
    EXPECT_EQ(pdf.lineAt(2, first->yMin), QStringLiteral("L49 text 49"));

    const PdfWord *footer = pdf.find(QStringLiteral("Page"), 1);
    ASSERT_NE(footer, nullptr);
    EXPECT_NEAR(footer->xMin, 90.0, 0.3);
    // The first line is at 20 mm, so 245 mm further down is the footer's place at 265 mm, 10 mm
    // below the 48th line.
    EXPECT_NEAR(footer->yMin - first->yMin, 245.0, 0.1);
    EXPECT_EQ(pdf.lineAt(1, footer->yMin), QStringLiteral("Page 1 of 2"));
    EXPECT_EQ(pdf.lineAt(2, footer->yMin), QStringLiteral("Page 2 of 2"));

    // Courier New, or the metric-compatible face fontconfig puts in its place: fixed pitch, 6 points
    // a character at 10 points.
    const QString fonts = PdfFontNames(dir.filePath(QStringLiteral("report.pdf")));
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationMono")) || fonts.contains(QLatin1String("CourierNew")))
        << qPrintable(fonts);
    // The word L01 has three characters. At 6 points each and 72 points to the inch, one is 6 x
    // 25.4 / 72 = 2.117 mm wide.
    EXPECT_NEAR((first->xMax - first->xMin) / 3.0, 6.0 * 25.4 / 72.0, 0.05);
    // The pointer must be back to its default once printing is over.
    EXPECT_EQ(sim.view().pointer(), MainView::Pointer::Default);
    EXPECT_FALSE(sim.station().app.CommandFailed);
}

TEST(PrintReport, LineAndPageCounts)
{
    const struct
    {
        int lines;
        bool lineBreakAtEnd;
        int pages;
        const char *lastFooter;
    } cases[] = {
        {1, false, 1, "Page 1 of 1"},
        {48, false, 1, "Page 1 of 1"},
        {48, true, 1, "Page 1 of 1"},   // the final line break is no extra line
        {49, false, 2, "Page 2 of 2"},
        {96, true, 2, "Page 2 of 2"},
        {97, false, 3, "Page 3 of 3"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, break at end " << c.lineBreakAtEnd);
        const QString display = displayOf(c.lines, c.lineBreakAtEnd);
        // The line count is checked before the pages, so a failure shows whether counting the
        // lines or dividing them into pages went wrong.
        EXPECT_EQ(DisplayLineCount(display), c.lines);
        SimStation sim;
        // The line count and the flag together make the name, such as count480.pdf and
        // count481.pdf, so no case reads the file of another.
        const QString path = dir.filePath(QStringLiteral("count%1%2.pdf").arg(c.lines).arg(c.lineBreakAtEnd));
        const PdfText pdf = printToPdf(sim, display, path);
        ASSERT_EQ(pdf.pages, c.pages);
        const PdfWord *footer = pdf.find(QStringLiteral("Page"), c.pages);
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(pdf.lineAt(c.pages, footer->yMin), QLatin1String(c.lastFooter));
    }
}

TEST(PrintReport, TwoCopiesAreTwoDocumentsEachNumberedFromOne)
{
    // A file holds the documents one after the other; on a print queue each is a job (see the
    // print-system test).
    QTemporaryDir dir;
    SimStation sim;
    const PdfText pdf = printToPdf(sim, displayOf(49), dir.filePath(QStringLiteral("copies.pdf")), 2);
    ASSERT_EQ(pdf.pages, 4);
    // The footer stands at the same height on each page, so the position found on page 1 serves
    // for all four.
    const double footerY = pdf.find(QStringLiteral("Page"), 1)->yMin;
    EXPECT_EQ(pdf.lineAt(1, footerY), QStringLiteral("Page 1 of 2"));
    EXPECT_EQ(pdf.lineAt(2, footerY), QStringLiteral("Page 2 of 2"));
    EXPECT_EQ(pdf.lineAt(3, footerY), QStringLiteral("Page 1 of 2"));
    EXPECT_EQ(pdf.lineAt(4, footerY), QStringLiteral("Page 2 of 2"));
    EXPECT_NE(pdf.find(QStringLiteral("L49"), 4), nullptr);
}

TEST(PrintReport, ARangeOfPagesChosenInTheDialogIsWhatIsPrinted)
{
    // Four pages of 48 lines; each copy is a document of its own, its pages counted from 1.
    const struct
    {
        // The first and last page chosen are counted from 1 and both included. A last page beyond
        // the end is cut back: 4 to 9 prints page 4 alone.
        int from;
        int to;
        int copies;
        std::vector<const char *> pages;   // the footer of each page printed
    } cases[] = {
        {2, 2, 1, {"Page 2 of 4"}},
        {2, 3, 1, {"Page 2 of 4", "Page 3 of 4"}},
        {4, 9, 1, {"Page 4 of 4"}},
        {1, 1, 2, {"Page 1 of 4", "Page 1 of 4"}},
        {3, 4, 2, {"Page 3 of 4", "Page 4 of 4", "Page 3 of 4", "Page 4 of 4"}},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "pages " << c.from << " to " << c.to << ", " << c.copies << " copies");
        SimStation sim;
        sim.view().setDisplayText(displayOf(4 * 48));
        const QString path = dir.filePath(QStringLiteral("range%1-%2-%3.pdf").arg(c.from).arg(c.to).arg(c.copies));
        // The printer is put together by hand instead of with forPdfFile, because the page range
        // has to be set on it as the print dialog would.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        printer->setCopyCount(c.copies);
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(c.from, c.to);
        sim.platform().queuePrinter(std::make_unique<QtPrinter>(std::move(printer)));
        PrintStart(sim.station());
        const PdfText pdf = PdfText::read(path);
        // The file holds the range once per copy, so pages 3 to 4 in two copies make four pages.
        // The footers nevertheless keep the total of the full display and not the number printed.
        ASSERT_EQ(pdf.pages, static_cast<int>(c.pages.size()));
        for (int page = 1; page <= pdf.pages; ++page) {
            const PdfWord *footer = pdf.find(QStringLiteral("Page"), page);
            ASSERT_NE(footer, nullptr) << page;
            EXPECT_EQ(pdf.lineAt(page, footer->yMin), QLatin1String(c.pages[static_cast<size_t>(page - 1)])) << page;
        }
        // The lines are those of the pages printed: the first of page 2 is line 49.
        EXPECT_EQ(pdf.find(QStringLiteral("L49")) != nullptr, c.from <= 2 && c.to >= 2);
    }
}

TEST(PrintReport, CancelInTheDialogPrintsNothingAndSaysNothing)
{
    SimStation sim;
    sim.view().setDisplayText(displayOf(3));
    PrintStart(sim.station());   // no printer queued: the dialog is cancelled
    EXPECT_EQ(sim.platform().printDialogsShown(), 1);
    // Cancel in the print dialog is the user's own choice, so no message may follow it.
    EXPECT_TRUE(sim.op().questions().isEmpty());
    EXPECT_EQ(sim.view().pointer(), MainView::Pointer::Default);

    // An empty display asks for no printer at all.
    SimStation empty;
    PrintStart(empty.station());
    EXPECT_EQ(empty.platform().printDialogsShown(), 0);
    // With nothing to print the command counts as failed, and this is settled before the dialog
    // would be opened.
    EXPECT_TRUE(empty.station().app.CommandFailed);
}

TEST(PrintReport, PrintAtPlacesAbsolutelyOrRelativelyAndKeepsToThePalette)
{
    RecordingPrinter printer;
    // A starting position away from the origin shows that the first case, with positive x and y,
    // replaces it instead of adding to it.
    printer.CurrentX = 100.0;
    printer.CurrentY = 200.0;
    const struct
    {
        const char *text;
        double x;
        double y;
        // An index into a palette of 16 colours, not an RGB value; -1 and 20 try both sides of its
        // range.
        int colour;
        double expectX;
        double expectY;
        uint32_t expectColour;
    } cases[] = {
        {"a", 20, 20, 0, 1134.0, 1134.0, 0x000000},        // 56.7 twips a millimetre
        {"b", 0, -5, 12, 1134.0, 1417.5, 0xFF0000},        // x = 0 keeps x; negative y moves down
        {"c", -10, 0, 20, 1701.0, 1417.5, 0x000000},       // colour outside 0..15 is black
        {"d", 90, 265, -1, 5103.0, 15025.5, 0x000000},
        {"e", 1, 1, 9, 56.7, 56.7, 0x0000FF},
    };
    // The cases share one printer and build on each other, so their order matters. After a at
    // 1134, b moves y down by 5 x 56.7 = 283.5 to 1417.5, and c moves x right by 567 to 1701 while
    // y = 0 leaves the height alone.
    for (const auto &c : cases) {
        const qsizetype before = printer.printed.size();
        ASSERT_TRUE(PrintAt(printer, QLatin1String(c.text), c.x, c.y, c.colour));
        ASSERT_EQ(printer.printed.size(), before + 1);
        const RecordingPrinter::Printed &p = printer.printed.last();
        EXPECT_EQ(p.text, QLatin1String(c.text));
        EXPECT_NEAR(p.x, c.expectX, 1e-6) << c.text;
        EXPECT_NEAR(p.y, c.expectY, 1e-6) << c.text;
        EXPECT_EQ(p.colour, c.expectColour) << c.text;
    }
    // An empty text moves the position but prints nothing.
    ASSERT_TRUE(PrintAt(printer, QString(), 0, -5, 3));
    // Still the five texts of the cases above; the empty one added no record.
    EXPECT_EQ(printer.printed.size(), 5);
    // Case e left y at 56.7, and -5 adds 283.5 to it.
    EXPECT_NEAR(printer.CurrentY, 56.7 + 283.5, 1e-6);
    // PrintMove: x absolutely at |x|, y down by |y|.
    PrintMove(printer, -8, -5);
    // 8 x 56.7 = 453.6. Had the move been relative, the 56.7 left by case e would be in the sum.
    EXPECT_NEAR(printer.CurrentX, 453.6, 1e-6);
    // The empty text and this move each went down by 283.5, together 567 below case e.
    EXPECT_NEAR(printer.CurrentY, 56.7 + 567.0, 1e-6);
}
