/*
 * Runs the terminal on a console by playing the part of its view. Each input line is either a ":"
 * command or a message handed to SendMessage, while the shared terminal code calls back into this
 * class for dialogs, redraws and output. Since a console has no dialogs, a command stores its
 * answer in m_pendingFile or m_pendingMethod before it starts the action, and chooseFile or
 * SyntaxCheckForm returns that answer when asked.
 */
#include "terminal/LineTerminal.h"

#include "core/ConsoleText.h"
#include "station/Station.h"
#include "terminal/DataFiles.h"
#include "terminal/OutgoingText.h"
#include "terminal/SendMessage.h"
#include "terminal/SyntaxCheck.h"
#include "terminal/TerminalSession.h"

#include <QIODevice>
#include <QStringList>

namespace {

// A bound on the close question at the end of the input, whatever the answers.
constexpr int kCloseAttempts = 3;

struct MethodName
{
    const char *name;
    int method;
};
// setSyntax looks the typed word up here. The words are also spelled out in commandHelp and in
// setSyntax's own message, so a new entry has to be added there too.
constexpr MethodName kMethods[] = {
    {"none", SyntaxMethods::kNone},
    {"poll", SyntaxMethods::kSerialPoll},
    {"registers", SyntaxMethods::kStatusRegisters},
};

} // namespace

// m_terminal is the first member and receives *this while the other members are not yet built, so
// the Terminal constructor must not call back into the view.
LineTerminal::LineTerminal(Station &station, LineReader readLine, FILE *out)
    : m_terminal(station, *this)
    , m_readLine(std::move(readLine))
    , m_out(out, QIODevice::WriteOnly)
{
}

QString LineTerminal::commandHelp()
{
    return QStringLiteral(
        "Baltrix line terminal: each line is a message to the selected device; a line with \"?\" reads\n"
        "the reply (\"??\" is removed before sending). Commands:\n"
        "  :address N                      select the device at primary address N\n"
        "  :idall                          ask every device for its identity\n"
        "  :syntax none|poll|registers     the syntax check of the selected device\n"
        "  :capture FILE                   the next query's reply goes into FILE\n"
        "  :sendfile FILE                  send the contents of FILE to the selected device\n"
        "  :help                           this text\n"
        "  :quit                           close the terminal (also the end of the input)\n");
}

// Loading and first activation come before the captions are read for the greeting, and
// TerminalUnload closes every normal way out. A refused ":quit" simply goes on reading lines.
void LineTerminal::run()
{
    Terminal &t = m_terminal;
    TerminalLoad(t);
    TerminalFirstActivate(t);
    QStringList addresses;
    for (const QString &caption : t.controls().addressCaption)
        if (!caption.isEmpty())
            addresses.append(caption);
    print(QStringLiteral("Baltrix ") + TerminalVersion() + QStringLiteral(": devices at ") + addresses.join(QStringLiteral(", "))
          + (t.state().SelectedSlot > 0 ? QStringLiteral("; selected %1").arg(t.state().SelectedAddress) : QString())
          + QStringLiteral(". Type :help for the commands.\n"));
    QString line;
    bool quit = false;
    while (!quit && m_readLine(&line)) {
        line = TrimBlanks(line);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char(':'))) {
            if (!command(line))
                quit = TerminalQueryClose(t);
            continue;
        }
        if (!t.controls().sendListEnabled) {
            print(QStringLiteral("Select a device first (:address N).\n"));
            continue;
        }
        setOutgoingText(t, line);
        SendMessage(t);
    }
    // Reached without a quit only when the input has ended. No further line can come, so after
    // three refusals the terminal is unloaded anyway.
    for (int attempt = 0; !quit && attempt < kCloseAttempts; ++attempt)
        quit = TerminalQueryClose(t);
    TerminalUnload(t);
}

bool LineTerminal::command(const QString &line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    // For ":address 5" the blank is at 8, so the name is the 7 characters after the colon and the
    // argument is "5". Without a blank the length -1 takes the whole rest. Only the name is put in
    // lower case, because file names must keep theirs.
    const QString name = line.mid(1, blank < 0 ? -1 : blank - 1).toLower();
    const QString argument = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
    Terminal &t = m_terminal;
    if (name == QLatin1String("quit")) {
        return false;
    } else if (name == QLatin1String("address")) {
        selectAddress(argument);
    } else if (name == QLatin1String("idall")) {
        if (t.controls().idAllEnabled)
            IdAll(t);
        else
            print(QStringLiteral("Neither ID? nor *IDN? is chosen.\n"));
    } else if (name == QLatin1String("syntax")) {
        setSyntax(argument);
    } else if (name == QLatin1String("capture") && !argument.isEmpty()) {
        m_pendingFile = argument;
        // SendtoFileOnce is a toggle, so a second ":capture" before the query must not call it
        // again; it would switch the capture off. Only the file name is replaced.
        if (!t.controls().sendToFileOnce)
            SendtoFileOnce(t);
    } else if (name == QLatin1String("sendfile") && !argument.isEmpty()) {
        m_pendingFile = argument;
        SendToDevice(t);
        // If the operator declines the warning, chooseFile is never called and the name is still
        // stored. Left there, it would answer some later file dialog.
        m_pendingFile.clear();
    } else if (name == QLatin1String("help")) {
        print(commandHelp());
    } else {
        print(QStringLiteral("Unknown command %1\n").arg(line) + commandHelp());
    }
    return true;
}

void LineTerminal::selectAddress(const QString &argument)
{
    bool isNumber = false;
    const int address = argument.toInt(&isNumber);
    const auto &captions = m_terminal.controls().addressCaption;
    for (int k = 0; isNumber && k < int(captions.size()); ++k) {
        // Comparing with the parsed number lets "05" find the caption "5". Empty captions belong
        // to no device and can't match.
        if (captions[static_cast<size_t>(k)] == QString::number(address)) {
            m_terminal.AddressClick(k);
            print(QStringLiteral("Device at address %1 selected.\n").arg(address));
            return;
        }
    }
    print(QStringLiteral("No device at address %1.\n").arg(argument));
}

void LineTerminal::setSyntax(const QString &argument)
{
    if (m_terminal.state().SelectedSlot < 1) {
        print(QStringLiteral("Select a device first (:address N).\n"));
        return;
    }
    for (const MethodName &entry : kMethods) {
        if (argument == QLatin1String(entry.name)) {
            // Stored before OpenSyntaxCheck because SyntaxCheckForm hands this value back as the
            // dialog's result.
            m_pendingMethod = entry.method;
            OpenSyntaxCheck(m_terminal);
            return;
        }
    }
    print(QStringLiteral("Syntax check methods: none, poll, registers.\n"));
}

void LineTerminal::print(const QString &text)
{
    m_out << text;
    // QTextStream buffers its output, so without the flush a reply could stay unseen while the
    // next line is awaited.
    m_out.flush();
}

void LineTerminal::refresh()
{
    // The blink of the "Syntax Error" label runs to its end at once; its end is what a console shows.
    TerminalControls &c = m_terminal.controls();
    // The m_blinking guard stops a refresh made from within BlinkTick from starting a second loop
    // and printing the error twice.
    if (!c.timerEnabled || m_blinking)
        return;
    m_blinking = true;
    while (c.timerEnabled)
        BlinkTick(m_terminal);
    m_blinking = false;
    print(QStringLiteral("Syntax Error\n"));
}

QString LineTerminal::chooseFile(Dialog, const QString &, const QString &, const QString &, const QString &)
{
    // The stored name answers one dialog only. Any further one gets an empty string, which callers
    // take as cancelled, so a No to SendToDevice's confirmation ends that command instead of
    // asking forever.
    QString file = m_pendingFile;
    m_pendingFile.clear();
    return file;
}

void LineTerminal::openFile(const QString &path)
{
    print(QStringLiteral("Data file: %1\n").arg(path));
}

int LineTerminal::SyntaxCheckForm(const QString &caption, int)
{
    print(TrimBlanks(caption) + QStringLiteral(": %1\n").arg(m_pendingMethod));
    return m_pendingMethod;
}

void LineTerminal::showAbout()
{
    print(QStringLiteral("Baltrix ") + TerminalVersion() + QLatin1Char('\n'));
}

void LineTerminal::incomingAdded(const QString &block)
{
    QString text = block;
    // An instrument's reply may hold escape sequences: the person's terminal shows them, never obeys them.
    print(ConsoleText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
}
