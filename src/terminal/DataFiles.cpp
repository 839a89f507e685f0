/*
 * Moves data between files and GPIB devices for the terminal, and holds the handlers that clear
 * the incoming box and switch its options. CaptureReply and SendToDevice both warn once about the
 * long timeout, ask for a file and hand the bus work to longTransfer, which leaves the view busy
 * until its caller clears it. A captured reply goes first into a temporary neighbour of the chosen
 * file, which is then renamed over it. The option handlers change the shared controls, redraw and
 * put the focus back on the outgoing box.
 */
#include "terminal/DataFiles.h"

#include "bus/DeviceMessaging.h"
#include "bus/GpibConstants.h"
#include "station/GpibDriver.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "core/RegularFile.h"
#include "station/Station.h"
#include "terminal/MessageLists.h"
#include "terminal/OutgoingText.h"
#include "terminal/SyntaxCheck.h"
#include "terminal/Terminal.h"
#include "station/BusState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kDataFilter = QStringLiteral("Data Files (*.dat)|*.dat|All Files (*.*)|*.*");
const QString kTimeoutTitle = QStringLiteral("Timeout Has Occured");

// The leading blank belongs to the result, so callers append it straight after a word: address 5
// gives " 5".
QString addressText(int address)
{
    return QStringLiteral(" %1").arg(address);
}

// The long transfer at 100 s: returns the transfer's status and its byte count.
int longTransfer(Terminal &t, bool receive, const QString &path, long *count)
{
    GpibDriver &driver = t.station().driver();
    const int device = t.state().TermDevice;
    // Busy is only switched on here; SendToDevice and CaptureReply switch it off after their last
    // message.
    t.view().setBusy(true);
    t.view().doEvents();
    int saved = 0;
    // The device's own timeout is read first so that it can be put back after the transfer.
    // Without that, later messages to this device would also wait up to 100 s for a silent
    // instrument.
    driver.ibask(device, Gpib::IbaTMO, &saved);
    driver.ibtmo(device, Gpib::T100s);
    int status = 0;
    // The callable writes status and *count through references, so runTransfer must not return
    // before it has finished. The byte count is read inside it because the GPIB library keeps
    // ThreadIbcntl per thread, and it has to come from the thread that did the transfer.
    t.view().runTransfer([&] {
        driver.ibwait(device, Gpib::TIMO | Gpib::CMPL);
        status = receive ? driver.ibrdf(device, path) : driver.ibwrtf(device, path);
        *count = driver.ThreadIbcntl();
    });
    driver.ibtmo(device, saved);
    return status;
}

// A new file beside path for a reply to go into, or "" with the system's reason when none can be made.
QString partialFileFor(const QString &path, QString *reason)
{
    // The test is on the final path, not the temporary one, because the later rename would replace
    // a FIFO or similar special file by a plain one.
    if (!IsRegularOrMissing(path)) {
        *reason = QStringLiteral("It is not a regular file.");
        return {};
    }
    const QFileInfo target(path);
    // The temporary file sits in the target's own folder because a rename across file systems
    // fails. For run.dat the template is .run.dat.XXXXXX, in which Qt replaces the X characters to
    // get an unused name.
    QTemporaryFile partial(target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    // The QTemporaryFile object dies on return and would delete its file with it. From here on the
    // caller owns the file and has to rename or remove it.
    partial.setAutoRemove(false);
    if (!partial.open()) {
        *reason = partial.errorString();
        return {};
    }
    return partial.fileName();
}

// The captured reply takes the chosen name once all of it reached the disk; otherwise nothing is left.
bool placeCapture(const QString &partial, const QString &path, long count, QString *reason)
{
    // The count is what the driver reports as received, so another size means that bytes were lost
    // on the way to the disk: 4096 received but 4000 stored is refused.
    if (QFileInfo(partial).size() != count) {
        *reason = QStringLiteral("Not all of the reply could be written.");
    } else if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        return true;
    }
    // Both failures end here. The rename did not happen, so a file that already had the chosen
    // name keeps its old content.
    QFile::remove(partial);
    return false;
}

void writeFailed(Station &station, const QString &path, const QString &reason)
{
    ShowMessage(station, QStringLiteral("Can't write the file ") + path + QStringLiteral(".\n") + reason,
                MessageFlags::Exclamation, QStringLiteral("File Write error"));
}

} // namespace

void ClearIncoming(Terminal &t)
{
    TerminalControls &c = t.controls();
    c.received.clear();
    // Index 0 is the help entry of the outgoing list. With another entry selected, or none, the
    // outgoing text stays as it is.
    if (c.listIndex == 0)
        setOutgoingText(t, QString());
    c.syntaxErrorVisible = false;
    c.receivedCharacters.clear();
    c.clearEnabled = false;
    c.helpEnabled = true;
    c.sendListEnabled = true;
    t.refresh();
    t.focusOutgoing();
}

void AutoClear(Terminal &t)
{
    TerminalControls &c = t.controls();
    c[TerminalOption::AutoClear] = !c[TerminalOption::AutoClear];
    t.state().OptionChanged[static_cast<size_t>(TerminalOption::AutoClear)] = true;
    t.refresh();
    t.focusOutgoing();
}

// Toggles the standing capture of replies. It and the one-time capture exclude each other, so
// switching this one on drops sendToFileOnce, and auto clear stays disabled while either is on.
void SendToFile(Terminal &t)
{
    TerminalControls &c = t.controls();
    if (c[TerminalOption::SendToFile]) {
        c[TerminalOption::SendToFile] = false;
        c.autoClearEnabled = true;
    } else {
        c[TerminalOption::SendToFile] = true;
        c.sendToFileOnce = false;
        c.autoClearEnabled = false;
    }
    t.state().OptionChanged[static_cast<size_t>(TerminalOption::SendToFile)] = true;
    t.refresh();
    t.focusOutgoing();
}

// Toggles the capture of a single reply, with the same exclusion the other way round.
// sendToFileOnce is a plain control flag and not a TerminalOption, so it gets no OptionChanged
// mark of its own.
void SendtoFileOnce(Terminal &t)
{
    TerminalControls &c = t.controls();
    if (c.sendToFileOnce) {
        c.sendToFileOnce = false;
        c.autoClearEnabled = true;
    } else {
        c.sendToFileOnce = true;
        c[TerminalOption::SendToFile] = false;
        c.autoClearEnabled = false;
    }
    t.refresh();
    t.focusOutgoing();
}

void DisplayFile(Terminal &t)
{
    const QString path = t.view().chooseFile(TerminalView::Dialog::Open, QStringLiteral("Show Data File"),
                                             t.state().SelectedDataFolder, QString(), kDataFilter);
    if (path.isEmpty())
        return;
    t.state().SelectedDataFolder = FolderOfFile(path);
    t.view().openFile(path);
}

void SendToDevice(Terminal &t)
{
    TerminalState &s = t.state();
    Station &station = t.station();
    const int slot = s.SelectedSlot;
    // ListenerList keeps its count in element 0 and the addresses from element 1 on. With a count
    // of 3 the slots 1 to 3 pass, and a slot below 1 means that no device is selected.
    if (slot < 1 || slot > station.bus.ListenerList[0])
        return;
    const QString address = addressText(station.bus.ListenerList[static_cast<size_t>(slot)]);
    if (!s.SendFileWarned) {
        if (ShowMessage(station,
                        QStringLiteral("NOTE!  For this data transfer to a device the timeout will be set to 100 secs which means that\n"
                                       "in case of an error in the transfer the computer will appear locked for this amount of time.\n\n"
                                       "This message will be displayed only once.\n\nDo you wish to continue ?"),
                        MessageFlags::YesNo | MessageFlags::Exclamation, QStringLiteral("Warning"))
            != MessageFlags::Yes)
            return;
        // Set only after a Yes, so a declined warning is shown again at the next attempt.
        s.SendFileWarned = true;
    }
    QString path;
    // A No to the confirmation opens the dialog again for another choice. An empty path, which
    // stands for a cancelled dialog, is the way out without sending.
    do {
        path = t.view().chooseFile(TerminalView::Dialog::Open,
                                   QStringLiteral("Send Data from File to the Device at Address") + address,
                                   s.SelectedDataFolder, QString(), kDataFilter);
        if (path.isEmpty())
            return;
        s.SelectedDataFolder = FolderOfFile(path);
    } while (ShowMessage(station,
                         QStringLiteral("Are you sure you want to send the content of the file: ") + QFileInfo(path).fileName()
                             + QStringLiteral("\nto the device at address") + address + QLatin1Char('.'),
                         MessageFlags::YesNo | MessageFlags::Question, QStringLiteral("Send Datafile to Device"))
             != MessageFlags::Yes);
    // Only a regular file is sent: a FIFO would block the transfer, a device never end.
    if (!IsRegularFile(path)) {
        ShowMessage(station, QStringLiteral("Can't read the file ") + path + QStringLiteral("."),
                    MessageFlags::Exclamation, QStringLiteral("File Read error"));
        return;
    }
    long count = 0;
    const int status = longTransfer(t, false, path, &count);
    if (status & Gpib::TIMO)
        ShowMessage(station,
                    QStringLiteral("This may be due to either the device doesn't accept the data or a transfer longer than 100 secs.\n"
                                   "In the latter case the data transfer may be incomplete. Try to split the datafile into two."),
                    MessageFlags::Exclamation, kTimeoutTitle);
    t.view().setBusy(false);
}

// True means that the command has been dealt with, which includes failures already reported to the
// operator here. On false the command has not been sent and no file has been created.
bool CaptureReply(Terminal &t, const QString &command)
{
    TerminalState &s = t.state();
    Station &station = t.station();
    if (!s.CaptureWarned) {
        if (ShowMessage(station,
                        QStringLiteral("NOTE!  For incoming data transfer to a file the timeout will be set to 100 secs which means that\n"
                                       "in case of a syntax error in the query the computer will appear locked for this amount of time.\n"
                                       "You may prevent this by enabling the Syntax Check feature. Also be aware of that the incoming\n"
                                       "data will not be displayed in the Incoming Data list.\n\n"
                                       "This message will be displayed only once.\n\nDo you wish to continue ?"),
                        MessageFlags::YesNo | MessageFlags::Exclamation, QStringLiteral("Warning"))
            != MessageFlags::Yes)
            return false;
        s.CaptureWarned = true;
    }
    const QString path = t.view().chooseFile(TerminalView::Dialog::Save, QStringLiteral("Save Incoming Message to File"),
                                             s.SelectedDataFolder, QStringLiteral("Data"), QStringLiteral("Data Files (*.dat)|*.dat"));
    if (path.isEmpty())
        return false;
    s.SelectedDataFolder = FolderOfFile(path);
    // The reply goes to a new file beside the chosen one, which takes the chosen name once it is whole:
    // a file that cannot be written is said before the query is sent, and no half file is left.
    QString reason;
    const QString partial = partialFileFor(path, &reason);
    if (partial.isEmpty()) {
        writeFailed(station, path, reason);
        return true;
    }
    DevWrite(station, s.TermDevice, command);
    // The check runs between the query and the long read, so an error flagged by the write or by
    // the check ends the capture before the 100 s wait begins. With method 0 there is no check.
    if (t.slotMethod() != 0)
        CheckSyntax(t, s.TermDevice);
    if (station.bus.GpibErrorFlag) {
        // Nothing has been read yet, so the still empty partial file is removed and the chosen
        // file stays untouched.
        QFile::remove(partial);
        return true;
    }
    long count = 0;
    const int status = longTransfer(t, true, partial, &count);
    if (!placeCapture(partial, path, count, &reason))
        writeFailed(station, path, reason);
    if (status & Gpib::TIMO)
        ShowMessage(station,
                    QStringLiteral("This may be due to either a syntax error or a transfer longer than 100 secs. In the latter case the\n"
                                   "data transfer may be incomplete and there is probably remaining data in the device's output buffer.\n"
                                   "To clear, uncheck \"Send Received Data to File\" and send a single questionmark (?)."),
                    MessageFlags::Exclamation, kTimeoutTitle);
    TerminalControls &c = t.controls();
    // Captured data is not shown in the list, so the byte count is the visible result: 512 bytes
    // give " 512 ".
    c.receivedCharacters = QStringLiteral(" %1 ").arg(count);
    c.clearEnabled = true;
    t.view().setBusy(false);
    t.refresh();
    return true;
}
