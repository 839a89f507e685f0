/*
 * Bridges a TCP byte stream to the simulated instrument bus. serve accepts one client at a time;
 * serveClient passes its bytes to receive, which assembles lines and hands each to line, where
 * adapter commands part from instrument data. Whatever these produce gathers in m_out and is sent
 * back after the bytes of one read are worked through. Line state survives between reads, so a
 * line may arrive in pieces, and it is reset before and after each client.
 */
#include "sim/PrologixServer.h"

#include "bus/AdapterLink.h"
#include "bus/GpibConstants.h"
#include "sim/SimBench.h"
#include "sim/SimDevice.h"
#include "sim/SimTechnician.h"
#include "sim/ServedTimeout.h"
#include "sim/SimulatedBus.h"
#include "sim/TdsScope.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Primary addresses on a GPIB bus run from 0 to 30.
constexpr int kMaxPad = 30;
// The longest line taken from a client; a longer one is dropped whole.
constexpr qsizetype kMaxLineBytes = 16 * 1024 * 1024;
// The most bytes one read passes on from a talker.
constexpr qsizetype kMaxReadBytes = 16 * 1024 * 1024;
// Size of the stack buffer for one bus read; longer replies are put together from several pieces.
constexpr int kReadPiece = 4096;
constexpr double kWriteSeconds = 10.0;
// Bounds how long serve waits for a connection before it asks keepGoing again.
constexpr int kAcceptPollMs = 1000;
// How often a client that sends nothing is looked at (has it gone, does another one wait).
constexpr double kClientPollSeconds = 0.25;
// ESC makes the next byte plain data, so line ends, plus signs and ESC itself can be sent to an
// instrument.
constexpr char kEscape = 27;

const char *const kHelp =
    "++addr [PAD]\r\n++auto [0|1]\r\n++clr\r\n++eoi [0|1]\r\n++eos [0-3]\r\n++eot_enable [0|1]\r\n"
    "++eot_char [0-255]\r\n++help\r\n++ifc\r\n++llo\r\n++loc\r\n++lon [0|1]\r\n++mode [1]\r\n"
    "++read [eoi|CHAR]\r\n++read_tmo_ms [1-3000]\r\n++rst\r\n++savecfg [0|1]\r\n++spoll [PAD]\r\n++srq\r\n"
    "++status [0-255]\r\n++trg\r\n++ver\r\n";

// Commands of the AR488 that a client may send at start and that change nothing on this bench.
const QList<QByteArray> kIgnoredCommands = {
    "ren", "verbose", "setvstr", "id", "idn", "srqauto", "tmbus", "xdiag", "macro", "prom", "tct", "repeat",
    "ppoll", "allspoll",
};

} // namespace

// The bus must outlive the server. Bench and technician may be null; the sim_ commands that need
// them are then answered as unrecognized.
PrologixServer::PrologixServer(SimulatedBus &bus, SimBench *bench, SimTechnician *technician)
    : m_bus(bus)
    , m_bench(bench)
    , m_technician(technician)
{
}

PrologixServer::~PrologixServer()
{
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

QString PrologixServer::versionText()
{
    return QStringLiteral("Osvanti PV simulated bench, Prologix GPIB-ETHERNET compatible, version 1.0");
}

// Tries each resolved address in turn and keeps the first that can be bound and listened on. On
// failure *error tells the last bind or listen error.
bool PrologixServer::listen(const QString &host, quint16 port, QString *error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray name = (host.isEmpty() ? QStringLiteral("127.0.0.1") : host).toLocal8Bit();
    const QByteArray service = QByteArray::number(port);
    const int resolved = ::getaddrinfo(name.constData(), service.constData(), &hints, &found);
    if (resolved != 0) {
        *error = QString::fromLocal8Bit(gai_strerror(resolved));
        return false;
    }
    QString reason;
    for (addrinfo *a = found; a && m_listenFd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // Allows a restarted server to bind its port while old connections are still in TIME_WAIT.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4) == 0) {
            m_listenFd = fd;
            // Asks the socket for its port, since with port 0 the system picks one. The port field
            // must be read through the structure of the address family.
            sockaddr_storage bound{};
            socklen_t length = sizeof bound;
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
            m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                                       : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
        } else {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (m_listenFd < 0)
        *error = reason.isEmpty() ? QStringLiteral("no address to listen on") : reason;
    return m_listenFd >= 0;
}

// A poll that times out or fails leads back to keepGoing. A client is served to its end before
// keepGoing is asked again.
void PrologixServer::serve(const std::function<bool()> &keepGoing)
{
    while (m_listenFd >= 0 && keepGoing()) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, kAcceptPollMs) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        AdapterLink client;
        client.adopt(fd);
        serveClient(client);
    }
}

void PrologixServer::serveClient(AdapterLink &client)
{
    reset();
    client.answerPromptly();
    m_client = &client;
    // Starting the clock here also limits a client that never sends a line.
    auto lastLineAt = AdapterLink::Clock::now();
    const auto idle = std::chrono::duration_cast<AdapterLink::Clock::duration>(std::chrono::duration<double>(m_idleLimit));
    while (client.isOpen() && !m_discarding) {
        QByteArray bytes;
        if (client.readSome(&bytes, AdapterLink::after(kClientPollSeconds))) {
            // Only a line that was taken renews the idle time; empty lines, overlong lines and
            // unfinished input do not.
            const long before = m_linesTaken;
            const QByteArray out = receive(bytes);
            if (m_linesTaken != before)
                lastLineAt = AdapterLink::Clock::now();
            if (!out.isEmpty() && !m_discarding) {
                // The answers to all lines of one read go out together, so they are delayed once
                // and counted as one.
                if (m_answerDelay > 0)
                    std::this_thread::sleep_for(std::chrono::duration<double>(m_answerDelay));
                ++m_answersSent;
                if (!client.writeAll(out, AdapterLink::after(kWriteSeconds)))
                    break;
            }
        } else if (client.isOpen() && client.peerGone()) {
            break;
        }
        // Both conditions are needed: an idle client keeps its connection as long as nobody else
        // waits.
        if (AdapterLink::Clock::now() - lastLineAt >= idle && otherClientWaiting())
            break;
    }
    // The pointer to the client must be cleared before the caller's link object goes out of scope.
    client.close();
    forgetClient();
}

bool PrologixServer::otherClientWaiting() const
{
    if (m_listenFd < 0)
        return false;
    // A listening socket is readable when a connection waits to be accepted; the zero time-out
    // makes this a mere look.
    pollfd p{m_listenFd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool PrologixServer::clientLeft() const
{
    // Without a client, as when receive is called directly, nobody counts as gone.
    return m_client && m_client->peerGone();
}

void PrologixServer::forgetClient()
{
    m_client = nullptr;
    reset();
    // Gives back the buffer, which a long line may have grown to megabytes.
    m_line.squeeze();
    m_out = QByteArray();
}

// Leaves m_out and the bus handle alone, so answers gathered before a "++rst" in the same read are
// still sent.
void PrologixServer::reset()
{
    m_settings = Settings{};
    m_discarding = false;
    m_line.clear();
    m_leadingPlus = 0;
    m_escape = false;
    m_overflow = false;
}

QByteArray PrologixServer::receive(const QByteArray &bytes)
{
    m_out.clear();
    for (const char c : bytes) {
        if (m_discarding)
            break;
        // The escape lasts for one byte and is kept in a member, as that byte may come with the
        // next read.
        const bool escaped = m_escape;
        m_escape = false;
        if (!escaped && c == kEscape) {
            m_escape = true;
            continue;
        }
        if (!escaped && (c == '\r' || c == '\n')) {
            // ESC + + a is data: the escaped plus is not counted, nor is the one after it, and the
            // instrument gets "++a". A CR LF pair ends the line at CR; LF then ends an empty line,
            // which is skipped.
            const bool isCommand = m_leadingPlus == 2;
            // What a client that has gone left behind is not carried out.
            m_discarding = clientLeft();
            if (!m_overflow && !m_line.isEmpty() && !m_discarding)
                line(isCommand ? m_line.mid(2) : m_line, isCommand);
            m_line.clear();
            m_leadingPlus = 0;
            m_overflow = false;
            continue;
        }
        if (m_overflow)
            continue;
        if (m_line.size() >= kMaxLineBytes) {
            // The rest of the line is dropped up to its unescaped line end, so its tail is not
            // taken for a new line.
            m_overflow = true;
            m_line.clear();
            m_leadingPlus = 0;
            continue;
        }
        // "++" at the start of a line, neither "+" escaped, makes the line a command.
        if (!escaped && c == '+' && m_line.size() == m_leadingPlus && m_leadingPlus < 2)
            ++m_leadingPlus;
        m_line.append(c);
    }
    return std::exchange(m_out, QByteArray());
}

void PrologixServer::line(const QByteArray &text, bool isCommand)
{
    // Counted before the work is done, for both commands and data.
    ++m_linesTaken;
    if (isCommand) {
        command(text.trimmed());
        return;
    }
    // Data is passed on untrimmed, because spaces or escaped line ends in it may matter to the
    // instrument.
    deliver(text);
    if (m_settings.autoRead)
        readFromDevice("eoi");
}

void PrologixServer::answer(const QByteArray &text)
{
    m_out += text + "\r\n";
}

void PrologixServer::answerNumber(int value)
{
    answer(QByteArray::number(value));
}

// Returns true only when a new value was stored. A query is answered; a value that is not a number
// or is out of range is ignored without an answer.
bool PrologixServer::setNumber(const QList<QByteArray> &arguments, int low, int high, int *value)
{
    if (arguments.size() < 2) {
        answerNumber(*value);
        return false;
    }
    bool ok = false;
    const int v = arguments[1].toInt(&ok);
    if (ok && v >= low && v <= high) {
        *value = v;
        return true;
    }
    return false;
}

void PrologixServer::setFlag(const QList<QByteArray> &arguments, bool *flag)
{
    // Goes through an int so that a query answers 0 or 1 and other numbers are refused.
    int value = *flag ? 1 : 0;
    if (setNumber(arguments, 0, 1, &value))
        *flag = value != 0;
}

// One device handle serves all addresses: it is opened at first use, then moved to the wanted
// address with the current time-out. Bus calls must therefore fetch it here each time.
int PrologixServer::handleFor(int pad)
{
    if (m_handle <= 0)
        m_handle = m_bus.ibdev(0, pad, 0, Gpib::T1s, 1, 0);
    m_bus.ibpad(m_handle, pad);
    m_bus.ibtmo(m_handle, ServedTimeoutCode(m_settings.readTimeoutMs));
    return m_handle;
}

void PrologixServer::command(const QByteArray &text)
{
    // Runs of white space count as one separator. Only the name is lowercased; arguments keep
    // their case.
    const QList<QByteArray> words = text.simplified().split(' ');
    const QByteArray name = words.value(0).toLower();
    Settings &s = m_settings;
    if (name == "addr") {
        // "++addr" alone answers the address, "++addr 5" sets it, and "++addr 31" changes nothing.
        // The bus handle follows at its next use.
        setNumber(words, 0, kMaxPad, &s.address);
    } else if (name == "auto") {
        setFlag(words, &s.autoRead);
    } else if (name == "clr") {
        m_bus.ibclr(handleFor(s.address));
    } else if (name == "eoi") {
        setFlag(words, &s.eoi);
    } else if (name == "eos") {
        setNumber(words, 0, 3, &s.eos);
    } else if (name == "eot_enable") {
        setFlag(words, &s.eotEnable);
    } else if (name == "eot_char") {
        setNumber(words, 0, 255, &s.eotChar);
    } else if (name == "help") {
        // The text carries its own line ends, so it bypasses answer, which would add another.
        m_out += kHelp;
    } else if (name == "ifc") {
        m_bus.SendIFC(0);
    } else if (name == "llo" || name == "trg") {
        // Accepted; the simulated instruments have no front panel to lock and no trigger input.
    } else if (name == "savecfg") {
        setFlag(words, &s.saveConfig);
    } else if (name == "lon") {
        // Listen-only is a device-mode setting: kept and answered, it changes nothing in controller mode.
        setFlag(words, &s.listenOnly);
    } else if (name == "status") {
        setNumber(words, 0, 255, &s.status);
    } else if (name == "dcl") {
        // Clears each occupied address in turn and leaves the selected address as it is.
        for (int pad = 0; pad <= kMaxPad; ++pad)
            if (m_bus.deviceAt(pad))
                m_bus.DevClear(0, pad);
    } else if (name == "default") {
        reset();
    } else if (kIgnoredCommands.contains(name)) {
        // The AR488's own settings and diagnostics: taken without an answer, as a client sends them at start.
    } else if (name == "loc") {
        m_bus.ibloc(handleFor(s.address));
    } else if (name == "mode") {
        // Controller mode only: a query answers 1, a setting is taken as given.
        if (words.size() < 2)
            answerNumber(1);
    } else if (name == "read") {
        readFromDevice(words.value(1));
    } else if (name == "read_tmo_ms") {
        setNumber(words, 1, 3000, &s.readTimeoutMs);
    } else if (name == "rst") {
        reset();
    } else if (name == "spoll") {
        serialPoll(words);
    } else if (name == "srq") {
        // The service request line is shared, so one requesting device is enough and the search
        // stops there.
        bool asserted = false;
        for (int pad = 0; pad <= kMaxPad && !asserted; ++pad)
            if (SimDevice *device = m_bus.deviceAt(pad))
                asserted = device->requestingService();
        answerNumber(asserted ? 1 : 0);
    } else if (name == "ver") {
        answer(versionText().toLatin1());
    } else if (name == "sim_operator" && m_technician) {
        simOperator(words);
    } else if (name == "sim_triggered" && m_bench && m_bench->scope()) {
        answerNumber(m_bench->scope()->triggered() ? 1 : 0);
    } else {
        answer("Unrecognized command");
    }
}

void PrologixServer::deliver(const QByteArray &data)
{
    // Indexed by the eos setting, which setNumber holds to 0 to 3; widening that range needs more
    // entries here. Setting 3 adds nothing.
    static const char *const kTerminators[] = {"\r\n", "\r", "\n", ""};
    const QByteArray message = data + kTerminators[m_settings.eos];
    m_bus.ibwrt(handleFor(m_settings.address), message.constData(), static_cast<long>(message.size()));
}

void PrologixServer::readFromDevice(const QByteArray &argument)
{
    // "eoi" (or nothing) reads to the end of the reply; a number also stops at that character.
    bool isChar = false;
    // "eoi" and an empty argument fail to convert, which selects reading by pieces; "10" stops
    // after a line feed.
    const int stopChar = argument.toInt(&isChar);
    const int handle = handleFor(m_settings.address);
    QByteArray data;
    bool end = false;
    char piece[kReadPiece];
    while (data.size() < kMaxReadBytes) {
        // With a stop character, single bytes are read so that nothing after it is taken from the
        // instrument.
        const int status = m_bus.ibrd(handle, piece, isChar ? 1 : kReadPiece);
        // An error such as a time-out ends the read, but pieces already gathered are still sent to
        // the client.
        if (status & Gpib::ERR)
            break;
        data.append(piece, static_cast<qsizetype>(m_bus.ThreadIbcntl()));
        if (status & Gpib::END) {
            end = true;
            break;
        }
        if (isChar && !data.isEmpty() && static_cast<unsigned char>(data.back()) == stopChar)
            break;
    }
    m_out += data;
    // The extra character marks a reply that ended with END; a read stopped by a character, an
    // error or the size limit does not get it.
    if (end && m_settings.eotEnable)
        m_out += static_cast<char>(m_settings.eotChar);
}

void PrologixServer::serialPoll(const QList<QByteArray> &arguments)
{
    // Polling another address leaves the selected one unchanged; the next handleFor moves the
    // handle back.
    int pad = m_settings.address;
    if (arguments.size() >= 2) {
        bool ok = false;
        pad = arguments[1].toInt(&ok);
        if (!ok || pad < 0 || pad > kMaxPad)
            return;
    }
    char status = 0;
    // A device that does not answer within the read time-out gets no reply, as on the adapter.
    if (m_bus.ibrsp(handleFor(pad), &status) & Gpib::ERR)
        return;
    // The cast keeps a status byte with its top bit set positive: 0xC0 is answered as 192, not
    // -64.
    answerNumber(static_cast<unsigned char>(status));
}

void PrologixServer::simOperator(const QList<QByteArray> &arguments)
{
    // Both percent-encoded; a lone "-" is an empty text.
    auto decoded = [](const QByteArray &word) {
        return word == "-" ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(word));
    };
    // Title comes first on the line but second in perform. Percent-encoding keeps spaces from
    // splitting a text into several words, and "-" is needed because an empty word would vanish in
    // the splitting.
    const QString title = decoded(arguments.value(1));
    const QString text = decoded(arguments.value(2));
    answerNumber(m_technician->perform(text, title) ? 1 : 0);
}
