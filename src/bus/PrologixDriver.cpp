#include "bus/PrologixDriver.h"

#include "bus/GpibConstants.h"
#include "bus/ListenerSearch.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

constexpr int kBoard = 0;
constexpr int kMaxPad = DeviceHandles::kMaxPad;
constexpr double kConnectSeconds = 3.0;
constexpr double kIdentifySeconds = 3.0;
// What the network or the serial line may add to the adapter's own time-outs.
constexpr double kLatencySeconds = 0.25;
// The adapter's own time-out for one read or serial poll, in milliseconds: it runs between two
// bytes and before the first, and a longer wait is made of several reads.
constexpr int kMinReadTimeoutMs = 1;
constexpr int kMaxReadTimeoutMs = 500;
// A listener answers a serial poll within this; an address that does not has no device.
constexpr int kFindListenerTimeoutMs = 50;
constexpr double kCommandSeconds = 5.0;
// How often ibwait asks for the service request line.
// The most bytes kept of the adapter's answer to one of its own commands or a serial poll.
constexpr qsizetype kMaxAnswerBytes = 4096;

// "++savecfg 0" first: a Prologix adapter otherwise writes its EEPROM at every change of address.
const char *const kSetupCommands[] = {
    "++savecfg 0", "++mode 1", "++auto 0", "++eoi 1", "++eos 3", "++eot_enable 1",
};

// An adapter's version line names it: "Prologix GPIB-ETHERNET ...", "AR488 GPIB controller ...".
bool looksLikeAdapter(const QString &line)
{
    return line.contains(QLatin1String("GPIB"), Qt::CaseInsensitive)
           || line.contains(QLatin1String("Prologix"), Qt::CaseInsensitive)
           || line.contains(QLatin1String("AR488"), Qt::CaseInsensitive);
}

// Makes an answer fit for an error sentence: at most 80 bytes, with those outside printable ASCII
// in hex, so a CR shows as \x0d.
QString printable(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes.left(80)) {
        const auto u = static_cast<unsigned char>(c);
        text += u >= 32 && u < 127 ? QChar(QLatin1Char(c)) : QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return text;
}

// Lines of an adapter's answer, line ends taken off, empty lines left out.
QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    for (QByteArray line : bytes.split('\n')) {
        // Takes off the CR of a CR LF end along with outer blanks, so a line holding only a CR
        // counts as empty.
        line = line.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace

QString PrologixDriver::Target::describe() const
{
    if (isSerial())
        return QStringLiteral("%1 (%2 baud)").arg(device).arg(baud);
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

// A leading slash chooses a serial device, anything else must be a host. Parts not given keep the
// defaults of Target: "/dev/ttyUSB0" stays at 115200 baud, and a host without a port at 1234.
std::optional<PrologixDriver::Target> PrologixDriver::parseTarget(const QString &text, QString *error)
{
    Target target;
    const QString value = text.trimmed();
    if (value.startsWith(QLatin1Char('/'))) {
        target.device = value.section(QLatin1Char('@'), 0, 0);
        if (value.contains(QLatin1Char('@'))) {
            bool ok = false;
            // Takes everything after the first "@", so a second "@" makes the conversion fail.
            target.baud = value.section(QLatin1Char('@'), 1).toInt(&ok);
            if (!ok || target.baud <= 0) {
                *error = QStringLiteral("\"%1\" is not a baud rate.").arg(value.section(QLatin1Char('@'), 1));
                return std::nullopt;
            }
        }
        return target;
    }
    // HOST, HOST:PORT, [IPv6]:PORT
    static const QRegularExpression hostPort(QStringLiteral("^(\\[[^\\]]+\\]|[^:]+)(?::(\\d+))?$"));
    // A host without brackets may hold no colon, so "fe80::1" is refused while "[fe80::1]:1234"
    // matches.
    const QRegularExpressionMatch m = hostPort.match(value);
    if (!m.hasMatch()) {
        *error = QStringLiteral("\"%1\" is neither HOST[:PORT] nor a serial device /dev/...[@BAUD].").arg(value);
        return std::nullopt;
    }
    target.host = m.captured(1);
    if (target.host.startsWith(QLatin1Char('[')))
        target.host = target.host.mid(1, target.host.size() - 2);
    if (!m.captured(2).isEmpty()) {
        const int port = m.captured(2).toInt();
        // Digits too many for an int convert to 0 and are refused here as well.
        if (port < 1 || port > 65535) {
            *error = QStringLiteral("%1 is not a TCP port.").arg(m.captured(2));
            return std::nullopt;
        }
        target.port = static_cast<quint16>(port);
    }
    return target;
}

PrologixDriver::PrologixDriver(Target target, ProblemHandler onProblem)
    : m_target(std::move(target))
    , m_problems(std::move(onProblem))
{
}

PrologixDriver::~PrologixDriver() = default;

QString PrologixDriver::backendProblem() const
{
    return m_problems.text();
}

void PrologixDriver::report(const QString &key, const QString &sentence)
{
    m_problems.report(key, sentence);
}

// Without the ESC, a CR or LF in the data would end the adapter's line early, and a leading "++"
// would be read as a command. "A+B" becomes four bytes: A, ESC, +, B. The line end is not added
// here, because it must stay unescaped.
QByteArray PrologixDriver::escaped(const char *data, qsizetype count)
{
    QByteArray out;
    out.reserve(count + 8);
    for (qsizetype i = 0; i < count; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n' || c == 27 || c == '+')
            out.append(char(27));
        out.append(c);
    }
    return out;
}

// ---- connection and identification

bool PrologixDriver::open()
{
    if (m_openTried)
        return m_usable;
    m_openTried = true;
    const QString where = QStringLiteral("the GPIB adapter at %1").arg(m_target.describe());
    QString reason;
    const bool linked = m_target.isSerial() ? m_link.openSerial(m_target.device, m_target.baud, &reason)
                                            : m_link.connectTcp(m_target.host, m_target.port, kConnectSeconds, &reason);
    if (!linked) {
        m_openError = QStringLiteral("%1 could not be reached (%2)").arg(where, reason);
        return false;
    }
    if (!identify()) {
        if (m_streamed)
            m_openError = QStringLiteral("no Prologix-style adapter at %1: it sent %2 KiB without a line end")
                              .arg(m_target.describe())
                              .arg(kMaxIdentifyBytes / 1024);
        else if (m_link.isOpen())
            m_openError =
                QStringLiteral("%1 did not answer like a Prologix-style GPIB adapter (%2)").arg(where, m_openError);
        else
            m_openError = QStringLiteral("%1 closed the connection (%2)").arg(where, m_link.closedReason());
        m_link.close();
        return false;
    }
    m_usable = true;
    return true;
}

bool PrologixDriver::identify()
{
    // An Arduino-based adapter restarts when its serial port opens: a first query may go unheard.
    const int attempts = m_target.isSerial() ? 2 : 1;
    QByteArray heard;
    for (int attempt = 0; attempt < attempts && m_link.isOpen() && heard.size() < kMaxIdentifyBytes; ++attempt) {
        QByteArray setup;
        for (const char *command : kSetupCommands)
            setup += QByteArray(command) + '\n';
        setup += "++eot_char " + QByteArray::number(kEndMarker) + "\n++ver\n";
        if (!send(setup))
            break;
        const auto deadline = AdapterLink::after(kIdentifySeconds);
        while (m_link.readSome(&heard, deadline, kMaxIdentifyBytes - heard.size())) {
            if (adapterNamed(heard))
                return true;
        }
    }
    if (heard.size() >= kMaxIdentifyBytes && !heard.contains('\n'))
        m_streamed = true;
    m_openError = heard.isEmpty() ? QStringLiteral("no answer to \"++ver\"")
                                  : QStringLiteral("its answer was \"%1\"").arg(printable(heard.trimmed()));
    return false;
}

// Looks at whole lines only, so a version line that has arrived in part is not taken for the full
// one. Without any LF, lastIndexOf gives -1 and nothing is left to search.
bool PrologixDriver::adapterNamed(const QByteArray &heard)
{
    // The last whole line that names an adapter; stray prompts and refusals before it are skipped.
    const QList<QByteArray> lines = linesOf(heard.left(heard.lastIndexOf('\n') + 1));
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const QString text = QString::fromLatin1(*line);
        // A line that starts with "++" is a command coming back, not an answer, even if it holds
        // one of the names.
        if (looksLikeAdapter(text) && !text.startsWith(QLatin1String("++"))) {
            m_version = text;
            // The raw bytes are kept beside the text because synchronize() searches the incoming
            // bytes for exactly this line.
            m_versionLine = *line;
            // Let late answers to the set-up commands go by before the first exchange.
            m_dirty = m_link.hasPending();
            return true;
        }
    }
    return false;
}

// Every call that needs the adapter passes here before it sends anything. On false the caller
// returns driverFailure(), and the sentence for the user has already been reported.
bool PrologixDriver::ready(const char *call)
{
    if (!m_openTried)
        open();
    // An adapter that closes an idle connection (or was reset): nothing of this call has been sent,
    // so the connection is made anew once and the call goes on.
    if (m_usable && m_link.isOpen() && m_link.peerGone() && !reconnect())
        return false;
    if (m_usable && m_link.isOpen())
        return true;
    // Holds text only when the first connection failed. After a loss it is empty, and the sentence
    // reported then stands.
    if (!m_openError.isEmpty())
        report(QStringLiteral("open"),
               QStringLiteral("The GPIB call %1 failed: %2.").arg(QLatin1String(call), m_openError));
    return false;
}

bool PrologixDriver::reopen()
{
    m_link.close();
    m_openTried = false;
    m_usable = false;
    m_dirty = false;
    m_silentFor = 0.0;
    m_addressed = -1;
    m_readTimeoutMs = -1;
    m_reply = Reply{};
    return open();
}

bool PrologixDriver::awaitSerialDevice()
{
    if (!m_target.isSerial() || m_link.isOpen() || m_reopenTried)
        return false;
    m_reopenTried = true;
    m_lostCause = m_link.closedReason();
    report(QStringLiteral("vanished"),
           QStringLiteral("The GPIB adapter at %1 went away (%2); waiting up to %3 s for it to come back.")
               .arg(m_target.describe(), m_lostCause)
               .arg(kReappearSeconds));
    const auto deadline = AdapterLink::after(kReappearSeconds);
    while (AdapterLink::Clock::now() < deadline) {
        if (QFileInfo::exists(m_target.device) && reopen())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    m_openError.clear();
    return false;
}

bool PrologixDriver::reconnect()
{
    if (reopen())
        return true;
    m_lost = true;
    report(QStringLiteral("lost"), QStringLiteral("The connection to the GPIB adapter at %1 was lost: it closed the "
                                                  "connection, and connecting again failed (%2).")
                                       .arg(m_target.describe(), m_openError));
    m_openError.clear();
    return false;
}

void PrologixDriver::linkLost()
{
    m_usable = false;
    m_lost = true;
    QString cause = m_link.isOpen()
                        ? QStringLiteral("the adapter stopped answering (no answer to \"++ver\" within %1 s)")
                              .arg(QString::number(m_silentFor, 'g', 3))
                        : m_link.closedReason();
    if (!m_lostCause.isEmpty())
        cause = QStringLiteral("%1, and it did not come back within %2 s").arg(m_lostCause).arg(kReappearSeconds);
    report(QStringLiteral("lost"),
           QStringLiteral("The connection to the GPIB adapter at %1 was lost: %2.").arg(m_target.describe(), cause));
    m_link.close();
}

// ---- the exchange with the adapter

bool PrologixDriver::send(const QByteArray &bytes)
{
    return m_link.writeAll(bytes, AdapterLink::after(kCommandSeconds));
}

bool PrologixDriver::sendLine(const QByteArray &command)
{
    return send(command + '\n');
}

bool PrologixDriver::synchronize(QByteArray *before, double seconds, qsizetype maxBefore)
{
    if (!sendLine("++ver"))
        return false;
    const auto deadline = AdapterLink::after(seconds);
    QByteArray heard;
    bool heardAny = false;
    while (m_link.readSome(&heard, deadline)) {
        heardAny = true;
        // Qt 6.4's QByteArray::lastIndexOf reads before the data when the needle is the longer one
        // (a version line of many kilobytes, a short answer), so that search is never made.
        const qsizetype at = heard.size() >= m_versionLine.size() ? heard.lastIndexOf(m_versionLine) : -1;
        if (at >= 0) {
            qsizetype lineEnd = at + m_versionLine.size();
            if (lineEnd < heard.size() && heard[lineEnd] == '\r')
                ++lineEnd;
            if (lineEnd < heard.size() && heard[lineEnd] == '\n') {
                if (before && before->size() < maxBefore)
                    before->append(heard.left(std::min(at, maxBefore - before->size())));
                m_dirty = lineEnd + 1 < heard.size() || m_link.hasPending();
                return true;
            }
        }
        // Keep the tail where the version line may be starting; what comes before it is passed on.
        const qsizetype keep = m_versionLine.size() + 2;
        if (heard.size() > 65536) {
            const QByteArray head = heard.left(heard.size() - keep);
            if (before && before->size() < maxBefore)
                before->append(head.left(maxBefore - before->size()));
            heard.remove(0, head.size());
        }
    }
    m_dirty = true;
    // The adapter itself answers "++ver" whatever its instruments do: one that sends nothing at all
    // with its connection open has stopped working, as if it had dropped the connection.
    m_silentFor = m_link.isOpen() && !heardAny ? seconds : 0.0;
    return false;
}

// Works because the adapter takes its commands in order: the version reply follows only when the
// command before it is done. Anything else heard is dropped.
bool PrologixDriver::confirmed(double seconds)
{
    return synchronize(nullptr, seconds + kLatencySeconds);
}

bool PrologixDriver::dropStaleBytes()
{
    // With nothing outstanding this costs no round trip.
    if (!m_dirty && !m_link.hasPending())
        return m_link.isOpen();
    QByteArray stale;
    // Up to 5.5 s, because the adapter may still be busy with a read of up to 500 ms before it
    // gets to the query.
    return synchronize(&stale, kMaxReadTimeoutMs / 1000.0 + kCommandSeconds);
}

bool PrologixDriver::address(int pad)
{
    if (pad == m_addressed)
        return true;
    if (!sendLine("++addr " + QByteArray::number(pad)))
        return false;
    // Recorded only after the write succeeded, so a failed one is not taken for an address already
    // set.
    m_addressed = pad;
    return true;
}

bool PrologixDriver::setReadTimeout(int milliseconds)
{
    // A 3 s time-out becomes 500 ms and 0 becomes 1 ms. The limited value is what gets compared,
    // so going from a 3 s to a 10 s handle sends nothing.
    const int value = std::clamp(milliseconds, kMinReadTimeoutMs, kMaxReadTimeoutMs);
    if (value == m_readTimeoutMs)
        return true;
    if (!sendLine("++read_tmo_ms " + QByteArray::number(value)))
        return false;
    m_readTimeoutMs = value;
    return true;
}

PrologixDriver::ReadOutcome PrologixDriver::readReply(const Handle &h, Reply *reply)
{
    *reply = Reply{};
    reply->pad = h.pad;
    const double seconds = secondsOf(h);
    if (!dropStaleBytes() || !address(h.pad) || !setReadTimeout(static_cast<int>(seconds * 1000)))
        return failedForGood() ? ReadOutcome::LinkFailed : ReadOutcome::TimedOut;
    const auto deadline = AdapterLink::after(seconds);
    const double quiet = m_readTimeoutMs / 1000.0 + kLatencySeconds;
    char last = 0;
    auto take = [&](const QByteArray &bytes) {
        if (bytes.isEmpty())
            return;
        last = bytes.back();
        const qsizetype room = kMaxReplyBytes + 1 - reply->bytes.size();
        reply->bytes.append(bytes.left(std::max<qsizetype>(room, 0)));
        reply->cut = reply->cut || bytes.size() > room;
    };
    auto finish = [&]() {
        // The marker came after the last byte: the talker asserted EOI.
        reply->end = true;
        if (!reply->cut)
            reply->bytes.chop(1);
        reply->bytes.truncate(kMaxReplyBytes);
        return ReadOutcome::Complete;
    };
    for (;;) {
        if (!sendLine("++read eoi"))
            return ReadOutcome::LinkFailed;
        for (;;) {
            QByteArray got;
            const auto until = std::min(deadline, AdapterLink::after(quiet));
            if (!m_link.readSome(&got, until))
                break;
            take(got);
            if (last == kEndMarker && !m_link.hasPending())
                return finish();
        }
        if (!m_link.isOpen())
            return ReadOutcome::LinkFailed;
        // Quiet: the adapter gave up waiting for the talker. Whatever it still sent comes before
        // its version line.
        QByteArray late;
        const bool synced = synchronize(&late, quiet + kLatencySeconds);
        take(late);
        if (!late.isEmpty() && last == kEndMarker)
            return finish();
        if (!synced)
            return failedForGood() ? ReadOutcome::LinkFailed : ReadOutcome::TimedOut;
        if (AdapterLink::Clock::now() >= deadline)
            return ReadOutcome::TimedOut;
    }
}

std::optional<int> PrologixDriver::serialPoll(int pad)
{
    if (!dropStaleBytes())
        return std::nullopt;
    // The poll names its address itself instead of using address(), so m_addressed is left as it
    // is.
    if (!sendLine("++spoll " + QByteArray::number(pad)))
        return std::nullopt;
    QByteArray answer;
    // The wait is built on the read time-out, which callers therefore set first: for FindLstn 50 +
    // 250 + 250 = 550 ms.
    if (!synchronize(&answer, m_readTimeoutMs / 1000.0 + kLatencySeconds + kLatencySeconds, kMaxAnswerBytes))
        return std::nullopt;
    // The first line that is a whole number from 0 to 255 is the status byte; other text is
    // skipped.
    for (const QByteArray &line : linesOf(answer)) {
        bool ok = false;
        const int value = line.toInt(&ok);
        if (ok && value >= 0 && value <= 255)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> PrologixDriver::adapterCommand(const QByteArray &command)
{
    if (!ready("adapter command") || !dropStaleBytes())
        return std::nullopt;
    QByteArray answer;
    if (!sendLine(command) || !synchronize(&answer, kCommandSeconds, kMaxAnswerBytes))
        return std::nullopt;
    QStringList lines;
    for (const QByteArray &line : linesOf(answer))
        lines << QString::fromLatin1(line);
    // A command the adapter carries out silently gives an empty string, which differs from
    // nullopt.
    return lines.join(QLatin1Char('\n'));
}

// ---- status of a call

int PrologixDriver::transferFailed()
{
    // A serial adapter whose device went (unplugged, reset) is waited for once: the call that failed
    // is a time-out, and the run goes on with the adapter opened again.
    if (!failedForGood() || awaitSerialDevice())
        return timedOut();
    linkLost();
    return driverFailure();
}

// ---- the calls

int PrologixDriver::SendIFC(int board)
{
    if (board != kBoard)
        return fail(Gpib::ENEB);
    if (!ready("SendIFC"))
        return driverFailure();
    if (!dropStaleBytes() || !sendLine("++ifc") || !confirmed(kCommandSeconds))
        return transferFailed();
    return ok();
}

int PrologixDriver::ibsre(int board, int)
{
    // The adapter holds remote enable asserted whenever it is the controller.
    if (board != kBoard)
        return fail(Gpib::ENEB);
    if (!ready("ibsre"))
        return driverFailure();
    return ok();
}

int PrologixDriver::FindLstn(int board, const int16_t *addressList, int16_t *results, int limit)
{
    if (board != kBoard)
        return fail(Gpib::ENEB);
    if (!ready("FindLstn"))
        return driverFailure();
    if (!setReadTimeout(kFindListenerTimeoutMs))
        return transferFailed();
    // A device listens where it answers a serial poll.
    const ListenerSearch r = ListenerSearch::run(addressList, results, limit, [this](int16_t address) {
        const bool answered = address > 0 && address <= kMaxPad && serialPoll(address).has_value();
        if (!m_link.isOpen())
            return ListenerSearch::kAbort;
        return answered ? ListenerSearch::kListens : ListenerSearch::kAbsent;
    });
    if (r.aborted)
        return transferFailed();
    return setStatus(r.status, r.error, r.count);
}

int PrologixDriver::clearDevice(int pad)
{
    m_reply = Reply{};
    forgetQueuedStatus(pad);
    if (!dropStaleBytes() || !address(pad) || !sendLine("++clr") || !confirmed(kCommandSeconds))
        return transferFailed();
    return ok();
}

int PrologixDriver::ibloc(int ud)
{
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    if (!ready("ibloc"))
        return driverFailure();
    // An unread rest in m_reply stays, so a later ibrd can still hand it out.
    if (!dropStaleBytes() || !address(h->pad) || !sendLine("++loc") || !confirmed(kCommandSeconds))
        return transferFailed();
    return ok();
}

int PrologixDriver::ibrsp(int ud, char *statusByte)
{
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    if (!ready("ibrsp"))
        return driverFailure();
    if (takeQueuedStatus(h->pad, statusByte))
        return ok(1);
    if (!setReadTimeout(static_cast<int>(secondsOf(*h) * 1000)))
        return transferFailed();
    const std::optional<int> value = serialPoll(h->pad);
    if (!value)
        return transferFailed();
    *statusByte = static_cast<char>(*value);
    return ok(1);
}

int PrologixDriver::ibwrt(int ud, const char *buffer, long count)
{
    Handle *h = handle(ud);
    if (!h || count < 0)
        return fail(Gpib::EARG);
    if (!ready("ibwrt"))
        return driverFailure();
    // A message to any device ends the reply being handed out; otherwise the next ibrd would
    // return the rest of an old answer.
    m_reply = Reply{};
    if (!dropStaleBytes() || !address(h->pad))
        return transferFailed();
    const double seconds = secondsOf(*h);
    // The LF is added after escaping, so it ends the adapter's line and is not taken as data.
    // Writing and confirming each get the handle's time-out.
    if (!m_link.writeAll(escaped(buffer, count) + '\n', AdapterLink::after(seconds)) || !confirmed(seconds))
        return transferFailed();
    // Counts the caller's bytes, without the ESCs and the LF added for the adapter.
    return ok(count);
}

int PrologixDriver::ibrd(int ud, char *buffer, long count)
{
    Handle *h = handle(ud);
    if (!h || count < 0)
        return fail(Gpib::EARG);
    if (!ready("ibrd"))
        return driverFailure();
    // A reply is handed out in pieces to the handle's address only; anything else starts afresh.
    if (m_reply.pad != h->pad || m_reply.taken >= m_reply.bytes.size()) {
        const ReadOutcome outcome = readReply(*h, &m_reply);
        if (outcome == ReadOutcome::LinkFailed) {
            m_reply = Reply{};
            return transferFailed();
        }
        if (outcome == ReadOutcome::TimedOut) {
            // What the talker sent before it stopped, as far as it fits; the rest is dropped.
            const long n = static_cast<long>(std::min<qsizetype>(count, m_reply.bytes.size()));
            if (n > 0)
                std::memcpy(buffer, m_reply.bytes.constData(), static_cast<size_t>(n));
            m_reply = Reply{};
            return setStatus(Gpib::ERR | Gpib::TIMO | Gpib::CMPL, Gpib::EABO, n);
        }
    }
    const qsizetype left = m_reply.bytes.size() - m_reply.taken;
    const long n = static_cast<long>(std::min<qsizetype>(count, left));
    if (n > 0)
        std::memcpy(buffer, m_reply.bytes.constData() + m_reply.taken, static_cast<size_t>(n));
    m_reply.taken += n;
    if (m_reply.taken < m_reply.bytes.size())
        return setStatus(Gpib::CMPL, 0, n);
    const Reply done = std::exchange(m_reply, Reply{});
    if (done.cut) {
        report(QStringLiteral("cut"), QStringLiteral("A reply from the device at GPIB address %1 was longer than %2 "
                                                     "bytes; the rest of it was dropped.")
                                          .arg(done.pad)
                                          .arg(kMaxReplyBytes));
        return setStatus(Gpib::ERR | Gpib::CMPL, Gpib::EABO, n);
    }
    return setStatus(Gpib::CMPL | (done.end ? Gpib::END : 0), 0, n);
}

int PrologixDriver::ibwait(int ud, int mask)
{
    return waitForServiceRequest(ud, mask, [this](const Handle &h, int *statusByte) -> std::optional<int> {
        // The adapter's SRQ line first; a serial poll only when it is up.
        const std::optional<QString> line = adapterCommand("++srq");
        if (!line)
            return transferFailed();
        if (line->trimmed() != QLatin1String("1"))
            return std::nullopt;
        if (!setReadTimeout(static_cast<int>(secondsOf(h) * 1000)))
            return transferFailed();
        *statusByte = serialPoll(h.pad).value_or(-1);
        return std::nullopt;
    });
}

int PrologixDriver::ibrdf(int ud, const QString &fileName)
{
    QFile file(fileName);
    int status = 0;
    Handle *h = beginFileRead(ud, &file, &status);
    if (!h)
        return status;
    Reply reply;
    const ReadOutcome outcome = readReply(*h, &reply);
    m_reply = Reply{};
    if (outcome == ReadOutcome::LinkFailed)
        return transferFailed();
    if (file.write(reply.bytes) != reply.bytes.size())
        return fail(Gpib::EFSO);
    const long count = static_cast<long>(reply.bytes.size());
    if (outcome == ReadOutcome::TimedOut)
        return setStatus(Gpib::ERR | Gpib::TIMO | Gpib::CMPL, Gpib::EABO, count);
    if (reply.cut)
        return setStatus(Gpib::ERR | Gpib::CMPL, Gpib::EABO, count);
    return setStatus(Gpib::CMPL | Gpib::END, 0, count);
}
