/*
 * Sends the outgoing text to the selected device and handles the answer. SendMessage clears old
 * indications, then picks the help text, a plain write, a displayed query or a query captured by
 * CaptureReply, and finally updates the list, the delete button and the selection. Displayed
 * replies pass through PrintMessageList, which keeps the box limit. IdAll goes round SendMessage
 * and queries each listener in turn. Both share the one device handle, TermDevice, so its address
 * and SelectedAddress have to change together.
 */
#include "terminal/SendMessage.h"

#include "bus/DeviceMessaging.h"
#include "bus/GpibConstants.h"
#include "station/GpibDriver.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "station/Station.h"
#include "terminal/DataFiles.h"
#include "terminal/OutgoingText.h"
#include "terminal/SyntaxCheck.h"
#include "terminal/Terminal.h"
#include "station/BusState.h"

#include <cmath>

namespace {

constexpr int kLineChars = 50;
constexpr qsizetype kBoxLimit = 32768;
constexpr int kIdBuffer = 512;
const QString kCrLf = QStringLiteral("\r\n");
const QString kTooLarge = QStringLiteral("Too large string - 30k list limit exceeded");

// The help text, one line per entry; an empty entry is an empty line.
const char *const kHelpLines[] = {
    "",
    "*** Baltrix Help ***",
    "",
    "*With this program you can communicate manually with",
    " devices on the GPIB bus in a simple way. Click on",
    " an address button to select a device. Type your",
    " message in the Outgoing Message box or select from",
    " the drop down list. Click on Send or hit <Enter> to",
    " send the message.",
    "",
    "*Outgoing message: Each new sent message is stored in",
    " the drop down list of the Outgoing Message box. This",
    " list can be saved to either startup.gmg which is",
    " automatically loaded at program start and is located",
    " in the AppData folder or to an alternate file which",
    " can be loaded manually. Nothing is automatically",
    " saved. Use the Message Lists menu to save. The *.gmg",
    " files can be edited with a text editor like Notepad.",
    "",
    "*Query: If the message ends with either one or two",
    " question marks a response from the selected device",
    " is expected. With one question mark the message is",
    " sent as typed and with two it is sent without any",
    " question marks at all. The response is displayed in",
    " the Incoming Message box.",
    "",
    "*Files: Data can be sent between a device and a file",
    " in either direction. Use File menu to select.",
    "",
    "*Syntax checking: Double click on a selected address",
    " button to enable or select from the File menu.",
    " Active Syntax Checking is indicated by blue text in",
    " the Address button.",
    "",
    "*** End Help *** Click Clear to continue ***",
};

QString terminators(const TerminalControls &c)
{
    QString end;
    if (c[TerminalOption::AddCR])
        end += QLatin1Char('\r');
    // With both options on, CR goes before LF.
    if (c[TerminalOption::AddLF])
        end += QLatin1Char('\n');
    return end;
}

bool autoClearActive(const TerminalControls &c)
{
    // The option can be checked while its menu item is disabled, as when replies go to a file;
    // clearing needs both.
    return c[TerminalOption::AutoClear] && c.autoClearEnabled;
}

// Writes the command and, when the slot has a method, checks that the device took it.
void writeChecked(Terminal &t, const QString &command)
{
    DevWrite(t.station(), t.state().TermDevice, command);
    if (t.slotMethod() != 0)
        CheckSyntax(t, t.state().TermDevice);
}

void displayBranch(Terminal &t, const QString &command)
{
    TerminalControls &c = t.controls();
    if (autoClearActive(c))
        c.received.clear();
    if (!command.isEmpty())
        writeChecked(t, command + terminators(c));
    else
        // Nothing was written, so no earlier write's failure may stop this read.
        t.station().bus.GpibErrorFlag = false;
    // CheckSyntax raises this flag on a rejection, so a refused query is not followed by a read.
    if (!t.station().bus.GpibErrorFlag) {
        t.view().setBusy(true);
        t.view().doEvents();
        const QString reply = DevRead(t.station(), t.state().TermDevice);
        t.view().setBusy(false);
        PrintMessageList(t, reply);
    }
}

void helpDisplay(Terminal &t)
{
    TerminalControls &c = t.controls();
    QString help = HelpText();
    // The help already ends its last line, so this adds an empty line below it, unless the older
    // text begins with one.
    if (c.received.isEmpty() || c.received[0] != QLatin1Char('\r'))
        help += kCrLf;
    c.received = help + c.received;
    t.view().incomingAdded(help);
    setOutgoingText(t, QString());
    c.deleteEnabled = false;
    c.clearEnabled = true;
    // While this is off, SendMessage drops a further "<Help>" instead of printing the text twice.
    c.helpEnabled = false;
}

// Step 11: a typed or edited text joins the list (or selects its equal).
void rememberSentMessage(Terminal &t)
{
    TerminalControls &c = t.controls();
    // An index of 0 or more means the text came from the list. The help branch has emptied the
    // text by now, so it adds nothing either.
    if (c.outgoingText.isEmpty() || c.listIndex >= 0)
        return;
    // Case is ignored: a sent "*idn?" selects a listed "*IDN?", and the list is not marked as
    // changed.
    if (!c[TerminalOption::AllowMultiple]) {
        for (int i = 0; i < c.list.size(); ++i) {
            if (c.list[i].compare(c.outgoingText, Qt::CaseInsensitive) == 0) {
                selectEntry(t, i);
                return;
            }
        }
    }
    c.list.append(c.outgoingText);
    t.state().ListChanged = true;
    c.restoreEnabled = true;
    selectEntry(t, int(c.list.size()) - 1);
}

// Step 12: "X" and the one-time capture follow the selection.
void afterSend(Terminal &t)
{
    TerminalControls &c = t.controls();
    // Entry 0, which ShowHelp selects for the help, and -1 for no entry both leave deletion off.
    if (c.listIndex > 0) {
        c.deleteEnabled = true;
        if (c.sendToFileOnce)
            SendtoFileOnce(t);
    } else {
        c.deleteEnabled = false;
    }
}

// Step 13.
void finishSend(Terminal &t)
{
    TerminalControls &c = t.controls();
    t.view().setBusy(false);
    // With five entries, index 4 stays where it is. An index of -1, as after the help text, moves
    // on to entry 0.
    if (c[TerminalOption::SelectNext] && c.listIndex < c.list.size() - 1)
        selectEntry(t, c.listIndex + 1);
    t.refresh();
    t.focusOutgoing();
}

QString cleanIdReply(const QByteArray &buffer)
{
    // The buffer was filled with blanks, so trimming removes the part the device did not fill. It
    // comes first because the line end sits between the reply and those blanks.
    QString text = TrimBlanks(QString::fromLatin1(buffer));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

// One device of "&Id All": "ID?", then "*IDN?" when both boxes are checked; 300 ms for each.
QString identify(Terminal &t)
{
    const TerminalControls &c = t.controls();
    QStringList queries;
    if (c[TerminalOption::ID])
        queries.append(QStringLiteral("ID?"));
    // "*IDN?" also serves as the fallback when neither box is checked, so at least one query is
    // sent.
    if (c[TerminalOption::IDN] || queries.isEmpty())
        queries.append(QStringLiteral("*IDN?"));
    GpibDriver &driver = t.station().driver();
    const int device = t.state().TermDevice;
    for (const QString &query : queries) {
        QByteArray buffer(kIdBuffer, ' ');
        DevWrite(t.station(), device, query + terminators(c));
        int status = 0;
        // The buffer and status are captured by reference and used right after the call, so the
        // transfer has to be finished when runTransfer returns.
        t.view().runTransfer([&] {
            driver.ibwait(device, Gpib::TIMO | Gpib::CMPL);
            status = driver.ibrd(device, buffer.data(), kIdBuffer);
        });
        // The first query that does not time out ends the search. If "ID?" is answered, "*IDN?" is
        // not sent.
        if (!(status & Gpib::TIMO))
            return cleanIdReply(buffer);
    }
    return QStringLiteral("No response");
}

} // namespace

QString QueryCommand(const QString &text)
{
    QString command = text;
    const qsizetype at = command.indexOf(QStringLiteral("??"));
    if (at >= 0)
        command.remove(at, 2);
    return command;
}

QString HelpText()
{
    QString text;
    for (const char *line : kHelpLines)
        text += QString::fromLatin1(line) + kCrLf;
    return text;
}

QString IncomingBlock(int address, const QString &text)
{
    const QString prefix = QStringLiteral("%1: ").arg(address, 2, 10, QLatin1Char('0'));
    QString block;
    // 120 characters give pieces of 50, 50 and 20, and the short piece ends the loop. Exactly 100
    // give two full lines without an empty third, and an empty text gives an empty block.
    for (qsizetype i = 0; i < text.size(); i += kLineChars) {
        const QString piece = text.mid(i, kLineChars);
        block += prefix + piece + kCrLf;
        if (piece.size() < kLineChars)
            break;
    }
    return block;
}

void SendMessage(Terminal &t)
{
    TerminalControls &c = t.controls();
    const QString text = c.outgoingText;
    // Blanks alone count as nothing to send, so neither the device nor the list is touched.
    if (TrimBlanks(text).isEmpty()) {
        t.focusOutgoing();
        return;
    }
    if (text == kHelpEntry && !c.helpEnabled) {
        setOutgoingText(t, QString());
        t.focusOutgoing();
        return;
    }
    c.receivedCharacters.clear();
    c.syntaxErrorVisible = false;
    // Old status has to be drained before the write, or CheckSyntax could blame this command for
    // an earlier error.
    PreSendClear(t);
    const QString command = TrimBlanks(text);
    bool captureAbandoned = false;
    // A question mark anywhere in the command makes it a query, not just one at its end.
    if (!command.contains(QLatin1Char('?'))) {
        if (command == kHelpEntry)
            helpDisplay(t);
        else
            writeChecked(t, command + terminators(c));
    } else if (!c.sendToFileOnce && !c[TerminalOption::SendToFile]) {
        displayBranch(t, QueryCommand(command));
    } else {
        // When CaptureReply returns false the message is not remembered, but the button, selection
        // and focus updates below still run.
        captureAbandoned = !CaptureReply(t, QueryCommand(command));
    }
    if (!captureAbandoned)
        rememberSentMessage(t);
    afterSend(t);
    finishSend(t);
}

void PrintMessageList(Terminal &t, const QString &text)
{
    TerminalControls &c = t.controls();
    const qsizetype n = text.size();
    // The estimate rounds halves to the even neighbour, as the box's own arithmetic does.
    const qsizetype m = static_cast<qsizetype>(std::nearbyint(static_cast<double>(n) / kLineChars));
    // Each line costs 6 extra characters: a two-digit address, ": " and CR LF. For n = 120, m is 2
    // and the size is 120 + 18 = 138, the exact length. For n = 100 it is 118 against a real 112.
    // The one added line makes up for rounding down, so the estimate does not fall short.
    const qsizetype size = n + 6 * (m + 1);
    // A reply over the limit by itself is refused whatever the box holds, and the older text
    // stays.
    if (size > kBoxLimit) {
        ShowMessage(t.station(),
                    QStringLiteral("This this Incoming Message is too large to capture.\nTry saving it to a file instead.\n\n"
                                   "You will have to resend the query !"),
                    MessageFlags::Critical, kTooLarge);
        return;
    }
    // Here the reply would fit alone but not with the older text. Cancel keeps the old text and
    // discards the reply.
    if (c.received.size() + size > kBoxLimit) {
        if (ShowMessage(t.station(),
                        QStringLiteral("To capture this Incoming Message the previous must be cleared.\n\n"
                                       "If you select cancel you will have to resend the query !"),
                        MessageFlags::OkCancel | MessageFlags::Exclamation, kTooLarge)
            == MessageFlags::Cancel)
            return;
        c.received.clear();
    }
    t.view().setBusy(true);
    t.view().doEvents();
    const QString block = IncomingBlock(t.state().SelectedAddress, text);
    c.received = block + c.received;
    // Counts the reply's own characters, without prefixes and line ends.
    c.receivedCharacters = QStringLiteral(" %1 ").arg(n);
    c.clearEnabled = true;
    t.view().setBusy(false);
    t.refresh();
    t.view().incomingAdded(block);
}

void ShowHelp(Terminal &t)
{
    // Entry 0 has to be "<Help>", since SendMessage recognises the help by its text.
    selectEntry(t, 0);
    SendMessage(t);
    // Locked only after sending, because focusOutgoing acts only while the box is enabled.
    t.controls().sendListEnabled = false;
    t.controls().sendEnabled = false;
    t.refresh();
}

void IdAll(Terminal &t)
{
    TerminalControls &c = t.controls();
    TerminalState &s = t.state();
    Station &station = t.station();
    GpibDriver &driver = station.driver();
    // Clearing also removes any help text, so the help is allowed again.
    if (autoClearActive(c)) {
        c.received.clear();
        c.helpEnabled = true;
    }
    const int16_t saved = s.SelectedAddress;
    t.view().setBusy(true);
    // Replies are put on top of the box, so going from the last slot to the first leaves slot 1
    // uppermost: three devices are queried 3, 2, 1 and read 1, 2, 3.
    for (int slot = t.deviceCount(); slot >= 1; --slot) {
        // PrintMessageList takes the line prefix from SelectedAddress, so it has to follow the
        // device being queried.
        s.SelectedAddress = station.bus.ListenerList[static_cast<size_t>(slot)];
        driver.ibpad(s.TermDevice, s.SelectedAddress);
        driver.ibtmo(s.TermDevice, Gpib::T300ms);
        PrintMessageList(t, TrimBlanks(identify(t)));
        driver.ibtmo(s.TermDevice, station.bus.GpibTimeout);
    }
    // Both the state and the driver handle go back to the operator's device; otherwise the next
    // send would reach the last one queried.
    s.SelectedAddress = saved;
    driver.ibpad(s.TermDevice, s.SelectedAddress);
    t.view().setBusy(false);
    // The count would describe only the last reply printed.
    c.receivedCharacters.clear();
    t.refresh();
    t.focusOutgoing();
}
