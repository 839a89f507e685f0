#include "report/PrintModule.h"

#include "core/MessageFlags.h"
#include "report/PageGeometry.h"
#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "station/Platform.h"
#include "station/Station.h"
#include "station/PrinterObject.h"
#include "station/AppState.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kTwipsPerMm = PageGeometry::kTwipsPerMm;

// The report's lines on its page: 48 at a pitch of 5 mm from the top down to the bottom.
constexpr double kLinePitch = 5.0;
constexpr int kLinesPerPage = static_cast<int>((kReportPage.bottom - kReportPage.top) / kLinePitch);

const QString kReportFont = QStringLiteral("Courier New");
constexpr double kReportPoints = 10.0;

// The classic 16-colour palette.
constexpr std::array<uint32_t, 16> kPalette{{
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
}};

double moved(double current, double value)
{
    if (value > 0)
        return value;
    return current - value;   // 0 keeps it, a negative value moves on
}

// Ends the command: the pointer is normal again also after a failure, so the window does not look
// busy for nothing.
bool endPrinting(Station &station, PrinterObject &printer, bool printed)
{
    station.view().setMousePointer(MainView::Pointer::Default);
    return EndPrinter(station, printer, printed);
}

} // namespace

uint32_t PaletteColour(int code)
{
    if (code < 0 || code >= static_cast<int>(kPalette.size()))
        code = 0;
    return kPalette[static_cast<size_t>(code)];
}

int DisplayLineCount(const QString &text)
{
    int count = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    if (text.endsWith(QLatin1Char('\n')))
        --count;
    return count;
}

bool PrintAt(PrinterObject &printer, const QString &text, double x, double y, int colour)
{
    printer.CurrentX = moved(printer.CurrentX, x * kTwipsPerMm);
    printer.CurrentY = moved(printer.CurrentY, y * kTwipsPerMm);
    if (text.isEmpty())
        return true;
    printer.SetForeColor(PaletteColour(colour));
    return printer.Print(text);
}

bool PrintFooter(PrinterObject &printer, const PageGeometry &page, int number, int pages)
{
    return PrintAt(printer, PageGeometry::footer(number, pages), page.footerX, page.footerY, 0);
}

void PrintMove(PrinterObject &printer, double x, double y)
{
    printer.CurrentX = std::abs(x) * kTwipsPerMm;
    printer.CurrentY += std::abs(y) * kTwipsPerMm;
}

bool EndPrinter(Station &station, PrinterObject &printer, bool printed)
{
    printed = printer.Close() && printed;
    if (printed)
        return true;
    // A document that could not be finished is no print: it is said, and the command failed.
    station.app.CommandFailed = true;
    ShowMessage(station, QStringLiteral("The document could not be printed completely on ") + printer.DeviceName()
                    + QStringLiteral("."),
                MessageFlags::Critical, QStringLiteral("Print Error"));
    return false;
}

bool PrintDocument(Station &station, PrinterObject &printer)
{
    MainView &view = station.view();
    view.setMousePointer(MainView::Pointer::Hourglass);
    printer.SetFont(kReportFont, kReportPoints);

    const QString text = view.displayText();
    const int lineCount = DisplayLineCount(text);
    const int pages = (lineCount + kLinesPerPage - 1) / kLinesPerPage;
    const QStringList lines = text.split(QLatin1Char('\n'));
    int page = 0;
    for (int l = 1; l <= lineCount; ++l) {
        QString line = lines.at(l - 1);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        bool printed = true;
        if (l % kLinesPerPage == 1) {
            ++page;
            if (page > 1)
                printed = printer.NewPage();
            printed = printed && PrintFooter(printer, kReportPage, page, pages)
                && PrintAt(printer, line, kReportPage.left, kReportPage.top, 0);
        } else {
            printed = PrintAt(printer, line, kReportPage.left, -kLinePitch, 0);
        }
        if (!printed)
            return false;
    }
    const bool sent = printer.EndDoc();
    view.setMousePointer(MainView::Pointer::Default);
    return sent;
}

void PrintStart(Station &station)
{
    // The print dialog chooses the printer of this one command. The user's default destination is
    // never changed by it, so there is no default printer to put back afterwards: after printing on
    // any printer the default is what it was.
    // The menu item is disabled while the display is empty; a command line asking for it prints no
    // blank page.
    if (station.view().displayIsEmpty()) {
        station.app.CommandFailed = true;
        return;
    }
    PrintCopies(station, [&station](PrinterObject &printer) { return PrintDocument(station, printer); });
}

bool PrintCopies(Station &station, const std::function<bool(PrinterObject &)> &document)
{
    std::unique_ptr<PrinterObject> printer = station.platform().PrintDialog(station);
    if (!printer) {
        station.app.CommandFailed = true;
        return false;
    }
    station.view().setMousePointer(MainView::Pointer::Hourglass);
    const int copies = std::max(1, printer->Copies());
    for (int copy = 0; copy < copies; ++copy) {
        if (!document(*printer)) {
            endPrinting(station, *printer, false);
            return false;
        }
    }
    return endPrinting(station, *printer, printer->EndDoc());
}
