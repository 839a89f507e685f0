/*
 * Reads the scope's error log into a list and lets the user clear, print or save it. Activate
 * fills the list once through RefreshList, which sends the service password and then calls
 * ReadLog; ReadLog queries the scope and passes each reply to take, which stores an entry or
 * reports the end. Printing and saving work from the stored list without asking the scope again.
 * They raise the application's CommandFailed flag when no printer is obtained or the file cannot
 * be written.
 */
#include "errorlog/ErrorLogViewer.h"

#include "bus/DeviceMessaging.h"
#include "core/Format.h"
#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "station/Platform.h"
#include "core/RegularFile.h"
#include "core/Settings.h"
#include "station/Station.h"
#include "report/PrintModule.h"
#include "station/PrinterObject.h"
#include "station/AppState.h"
#include "station/BusState.h"
#include "station/ScopeState.h"
#include "core/Calendar.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace {

const QString kCaption = QStringLiteral("Embedded Error Log Viewer");
const QString kClearTitle = QStringLiteral("Clear Error Log");
const QString kDefaultPassword = QStringLiteral("HEMLOCK");

// The printout, in millimetres.
const QString kPrintFont = QStringLiteral("Arial Narrow");
constexpr double kPrintPoints = 10.0;
constexpr double kPrintLeft = 8.0;
constexpr double kPrintTop = 15.0;
constexpr double kPrintPitch = 5.0;
// A long log goes on over further pages rather than off the bottom of the paper.
constexpr double kPrintBottom = 280.0;
// Converts the millimetre layout to the printer's CurrentY unit: 1440 twips per inch over 25.4 mm
// is about 56.7.
constexpr double kTwipsPerMm = 56.7;

// The next quoted text from position from, or nothing when there is none.
std::optional<QString> nextQuoted(const QString &reply, qsizetype *from)
{
    // The position moves past the closing quote only on success, so repeated calls walk a reply:
    // "310 A","420 B" gives 310 A, then 420 B, then nothing. An unclosed quote counts as no text.
    const qsizetype open = reply.indexOf(QLatin1Char('"'), *from);
    if (open < 0)
        return std::nullopt;
    const qsizetype close = reply.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0)
        return std::nullopt;
    *from = close + 1;
    return reply.mid(open + 1, close - open - 1);
}

// The service password from the settings. It goes to the scope as a command argument, so only letters
// and digits are sent: anything else could add commands of its own.
std::optional<QString> servicePassword()
{
    const QString password = GetSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"),
                                         QStringLiteral("ServicePassword"), kDefaultPassword);
    if (password.isEmpty())
        return std::nullopt;
    // The ASCII limit is needed as well, because isLetterOrNumber also accepts letters and digits
    // of other scripts.
    for (const QChar c : password)
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            return std::nullopt;
    return password;
}

} // namespace

ErrorLogViewer::ErrorLogViewer(Station &station)
    : m_station(station)
    , m_caption(kCaption)
{
}

QString ErrorLogViewer::ConnectionText(const Station &station)
{
    const BusState &bus = station.bus;
    const int16_t device = station.scope.ScopeDevice;
    QString address = QStringLiteral(" unknown");
    // Element 0 holds the number of listeners and the entries start at 1. The count is capped so
    // that the loop stays inside the arrays.
    const int count = std::min<int>(bus.ListenerList[0], BusState::kSlots - 1);
    // A handle of 0 skips the search, since it could match an empty slot; the address then stays
    // "unknown".
    for (int i = 1; i <= count && device != 0; ++i) {
        if (bus.ListenerDevices[static_cast<size_t>(i)] == device) {
            // The low byte of a listener entry is the address shown: 0x6105 gives 5.
            address = NumberText(static_cast<float>(bus.ListenerList[static_cast<size_t>(i)] & 0xFF));
            break;
        }
    }
    return QStringLiteral("   -   Connected to ") + station.scope.ScopeModel + QStringLiteral(" @ GPIB Addr:") + address;
}

void ErrorLogViewer::Activate()
{
    // A second activation keeps the list as it is; RefreshList is the way to read the log anew.
    if (m_activated)
        return;
    m_activated = true;
    m_caption = kCaption + ConnectionText(m_station);
    RefreshList();
}

void ErrorLogViewer::sendPassword()
{
    const int scope = m_station.scope.ScopeDevice;
    DevWrite(m_station, scope, QStringLiteral("HEAD 0"));
    if (const std::optional<QString> password = servicePassword()) {
        DevWrite(m_station, scope, QStringLiteral("PASSWORD ") + *password);
        return;
    }
    // A refused password does not stop the reading: RefreshList goes on to ReadLog after this
    // message.
    ShowMessage(m_station,
                QStringLiteral("The setting ServicePassword may hold letters and digits only; "
                               "the error log is read without it."),
                MessageFlags::Critical, kCaption);
}

void ErrorLogViewer::RefreshList()
{
    // The password goes out before the log is queried. ClearErrorLog calls ReadLog directly and
    // does not send it again.
    sendPassword();
    // ReadLog appends to the list, so its callers must empty it first.
    m_list.clear();
    ReadLog();
}

ErrorLogViewer::Taken ErrorLogViewer::take(const QString &reply, qsizetype *from)
{
    // None means the reply has no further quoted text, which ends the first reply but not
    // necessarily the log. End means the log is finished or the list is full.
    const std::optional<QString> entry = nextQuoted(reply, from);
    if (!entry)
        return Taken::None;
    // An empty text or one starting with 0 is the end marker and is not stored.
    if (entry->isEmpty() || entry->startsWith(QLatin1Char('0')))
        return Taken::End;
    // The test comes after the end marker check, so a log with exactly kMostEntries entries is not
    // reported as cut; it takes one more real entry to set the flag.
    if (m_list.size() >= kMostEntries) {
        m_cut = true;
        return Taken::End;
    }
    m_list.append(*entry);
    return Taken::Entry;
}

void ErrorLogViewer::ReadLog()
{
    const int scope = m_station.scope.ScopeDevice;
    m_cut = false;
    const QString first = DevQuery(m_station, scope, QStringLiteral("ERRLOG?"));
    // A scope answers even an empty log with an end marker; nothing at all is a failed reading.
    m_readFailed = first.isEmpty();
    qsizetype from = 0;
    Taken taken = Taken::Entry;
    // The first reply may carry several entries, and all are taken before the scope is asked for
    // more.
    while (taken == Taken::Entry)
        taken = take(first, &from);
    // After the end marker the log holds nothing more: what a scope might answer beyond it is not the log.
    while (!m_readFailed && taken != Taken::End) {
        const QString next = DevQuery(m_station, scope, QStringLiteral("ERRLOG:NEXT?"));
        from = 0;
        // One entry is taken from each further reply. A reply without an entry, an end marker or a
        // full list ends the loop, so it cannot run forever.
        if (take(next, &from) != Taken::Entry)
            break;
    }
    showCount();
}

void ErrorLogViewer::showCount()
{
    const qsizetype n = m_list.size();
    if (n == 0) {
        m_label = QStringLiteral(" No logged errors found.");
        return;
    }
    m_label = NumberText(static_cast<float>(n)) + QStringLiteral(" logged ")
        + (n == 1 ? QStringLiteral("error") : QStringLiteral("errors")) + QStringLiteral(" found.");
    if (m_cut)
        m_label += QStringLiteral(" The list was cut after") + NumberText(static_cast<float>(kMostEntries))
            + QStringLiteral(" entries.");
}

bool ErrorLogViewer::ClearErrorLog()
{
    // Clearing cannot be taken back from here, so two separate confirmations are required; any
    // other answer returns false with nothing sent.
    if (ShowMessage(m_station,
                    QStringLiteral("This will clear the error log in the scope.\nAre you sure you want to do this ?"),
                    MessageFlags::YesNo, kClearTitle) != MessageFlags::Yes)
        return false;
    if (ShowMessage(m_station, QStringLiteral("Click Yes to confirm."), MessageFlags::YesNo, kClearTitle)
        != MessageFlags::Yes)
        return false;
    DevWrite(m_station, m_station.scope.ScopeDevice, QStringLiteral("ERRLOG CLEAR"));
    m_list.clear();
    // Reading the log again shows what the scope now holds instead of assuming that the clear
    // succeeded.
    ReadLog();
    return true;
}

QString ErrorLogViewer::HeaderLine(const QDate &date) const
{
    // The serial number is left as 16 underscores, a blank to fill in.
    return QStringLiteral("Error Log from ") + m_station.scope.ScopeModel + QStringLiteral(", S/N ")
        + QString(16, QLatin1Char('_')) + QStringLiteral(" / ") + date.toString(QStringLiteral("yyyy-MM-dd"));
}

void ErrorLogViewer::PrintErrorLog()
{
    // As with the report, the dialog chooses the printer of this command only: the user's default
    // destination is left as it was.
    std::unique_ptr<PrinterObject> printer = m_station.platform().PrintDialog(m_station);
    if (!printer) {
        m_station.app.CommandFailed = true;
        return;
    }
    MainView &view = m_station.view();
    printer->SetFont(kPrintFont, kPrintPoints);
    view.setMousePointer(MainView::Pointer::Hourglass);
    const QString header = HeaderLine(m_station.calendar().today());
    bool printed = true;
    // A copy count of 0 or less still prints once, and a failed copy stops the remaining ones.
    for (int copy = 0; copy < std::max(1, printer->Copies()) && printed; ++copy) {
        printed = PrintAt(*printer, header, kPrintLeft, kPrintTop, 0);
        PrintMove(*printer, kPrintLeft, kPrintPitch);
        for (const QString &entry : m_list) {
            if (!printed)
                break;
            // Breaks the page before an entry that would pass the bottom: the limit is 280 x 56.7
            // = 15876 twips and a line takes 283.5, so a position beyond 15592.5 starts a new
            // page. Further pages carry no header.
            if (printer->CurrentY + kPrintPitch * kTwipsPerMm > kPrintBottom * kTwipsPerMm) {
                printed = printer->NewPage();
                printer->CurrentY = kPrintTop * kTwipsPerMm;
            }
            printed = printed && PrintAt(*printer, entry, kPrintLeft, -kPrintPitch, 0);
        }
        // Each copy is closed as a document of its own, and just when all of its lines were
        // printed.
        printed = printed && printer->EndDoc();
    }
    // Reached after a failure too, so the hourglass does not stay; EndPrinter then receives the
    // outcome.
    view.setMousePointer(MainView::Pointer::Default);
    EndPrinter(m_station, *printer, printed);
}

void ErrorLogViewer::SendErrorLogToFile()
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                               .filePath(QStringLiteral("Osvanti Error Log"));
    QDir().mkpath(folder);
    Platform::SaveFileRequest request;
    request.title = QStringLiteral("Save the Error Log");
    request.folder = folder;
    request.fileName = QStringLiteral("ErrorLog1");
    request.filter = QStringLiteral("Error Log Files (*.txt)");
    const QString path = m_station.platform().SaveFileDialog(m_station, request);
    // Without a chosen path nothing is written, and CommandFailed is left as it was.
    if (path.isEmpty())
        return;

    // The header stands between two blank lines. The text is written as Latin-1 with CRLF line
    // ends.
    QStringList lines{QString(), HeaderLine(m_station.calendar().today()), QString()};
    lines += m_list;
    QByteArray text;
    for (const QString &line : lines)
        text += line.toLatin1() + "\r\n";
    // Written whole or not at all: a failed write leaves no half file, and says so.
    QSaveFile file(path);
    // The order matters: the path is checked before it is opened, and commit, which puts the new
    // file in place, runs only after the full byte count was accepted. If an earlier step fails,
    // QSaveFile discards its temporary file and an existing log keeps its content.
    if (IsRegularOrMissing(path) && file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return;
    m_station.app.CommandFailed = true;
    ShowMessage(m_station, QStringLiteral("The error log could not be written to ") + QDir::toNativeSeparators(path)
                    + QStringLiteral("."),
                MessageFlags::Critical, QStringLiteral("Save the Error Log"));
}
