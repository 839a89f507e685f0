/*
 * Carries GPIB calls over ONC RPC to a VXI-11 gateway. The first bus call connects: the portmapper
 * gives the port, a TCP socket becomes the RPC client, and a link to the gateway's interface is
 * made; an instrument address gets its own link, and a lock on it, when first used. Bus calls
 * check ready() and pass their exchange to run(), which reconnects once when the transport fails.
 * An Outcome keeps the transport's result (kind) apart from the gateway's answer (error), and
 * failed() turns both into a GPIB status. Links die with the connection, so an exchange looks its
 * link up each time it runs.
 */
#include "bus/Vxi11Driver.h"

#include "bus/AdapterLink.h"
#include "bus/GpibConstants.h"
#include "bus/ListenerSearch.h"
#include "bus/Portmapper.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <poll.h>
#include <rpc/rpc.h>
#include <sys/socket.h>
#include <vxi11.h>

namespace {

constexpr int kBoard = 0;
constexpr int kMaxPad = DeviceHandles::kMaxPad;
constexpr double kConnectSeconds = 3.0;
// The gateway's answer to a call that does not wait for the bus (making a link, the portmapper).
constexpr double kCommandSeconds = 5.0;
// What the network and the gateway may add to the time the bus itself is given.
constexpr double kLatencySeconds = 1.0;
// An address whose device does not answer a serial poll within this has none.
constexpr int kFindListenerTimeoutMs = 50;
constexpr qsizetype kMaxFileBytes = HandleDriver::kMaxFileBytes;
// ibrdf asks for this much at a time, so a long file read never holds more than one piece in
// memory.
constexpr qsizetype kFilePiece = 64 * 1024;
// The most data bytes one device_write carries, whatever the gateway takes.
constexpr unsigned long kMaxWritePiece = 1024 * 1024;
// Serves both as the size asked for in benchCommand() and as the decoding limit there and in
// docmd().
constexpr u_int kMaxCommandAnswer = 4096;

// Flags and reasons (VXI-11 B.6).
constexpr long kFlagWaitLock = 0x01;
constexpr long kFlagEnd = 0x08;
// Set in a read reply's reason when the talker ended its message; this is what becomes the END bit
// of ibrd and ibrdf.
constexpr long kReasonEnd = 0x04;
constexpr long kFlagTermChar = 0x80;
constexpr int kEndOfStringRead = 0x400;

// Error codes (VXI-11 B.5.2).
constexpr long kErrorNotAccessible = 3;
constexpr long kErrorInvalidLink = 4;
constexpr long kErrorNotSupported = 8;
constexpr long kErrorLocked = 11;
constexpr long kErrorTimeout = 15;
constexpr long kErrorInvalidAddress = 21;

// The interface link's commands (VXI-11.2 B.6).
constexpr long kDocmdRemoteEnable = 0x020003;
constexpr long kDocmdInterfaceClear = 0x020010;

// The most bytes a device_read reply may carry; past it the reply is not decoded (no allocation).
thread_local u_int t_readBound = 0;

// An XDR decoder has a fixed signature, so the limit comes in through t_readBound, which must be
// set just before the call. xdr_bytes refuses a length above it, clnt_call then returns
// RPC_CANTDECODERES, and outcomeOf() makes that a lost connection. The field order is that of the
// reply on the wire.
bool_t decodeBoundedRead(XDR *xdrs, Device_ReadResp *reply)
{
    return xdr_Device_ErrorCode(xdrs, &reply->error) && xdr_long(xdrs, &reply->reason)
           && xdr_bytes(xdrs, &reply->data.data_val, &reply->data.data_len, t_readBound);
}

// Same scheme as decodeBoundedRead, but with a constant limit, so nothing has to be set before the
// call.
bool_t decodeBoundedDocmd(XDR *xdrs, Device_DocmdResp *reply)
{
    return xdr_Device_ErrorCode(xdrs, &reply->error)
           && xdr_bytes(xdrs, &reply->data_out.data_out_val, &reply->data_out.data_out_len, kMaxCommandAnswer);
}

// Splits seconds into whole seconds and microseconds: 1.5 gives tv_sec 1 and tv_usec 500000. The
// fraction has to be taken off first, since tv_usec must stay below one million.
timeval timevalOf(double seconds)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
    return tv;
}

// Three significant digits for messages: 5.0 reads "5" and 0.25 reads "0.25".
QString seconds(double s)
{
    return QString::number(s, 'g', 3);
}

// The fraction of a millisecond is cut off, so a time below 1 ms becomes 0. The value must not be
// negative, as the result is unsigned.
unsigned long milliseconds(double s)
{
    return static_cast<unsigned long>(s * 1000.0);
}

} // namespace

// Owns the RPC client handle. A null client means "not connected", which is what call(), ready()
// and releaseLocks() test.
struct Vxi11Driver::Rpc
{
    CLIENT *client = nullptr;
    quint16 port = 0;

    ~Rpc() { close(); }
    // May be called repeatedly: the pointer is cleared after the handle is destroyed, so the
    // destructor after an explicit close does nothing.
    void close()
    {
        if (client)
            clnt_destroy(client);
        client = nullptr;
    }
};

QString Vxi11Driver::Target::describe() const
{
    return QStringLiteral("%1 (interface %2)").arg(host, interfaceName);
}

// Tries the VISA form first, then HOST[:INTERFACE]. "lab:gpib1" gives host "lab" and interface
// "gpib1"; "lab" alone leaves the interface at Target's default. A numeric suffix such as
// "lab:1234" is rejected, because an interface name must begin with a letter. error must not be
// null: it is written on failure.
std::optional<Vxi11Driver::Target> Vxi11Driver::parseTarget(const QString &text, QString *error)
{
    const QString value = text.trimmed();
    Target target;
    // TCPIP0::HOST::gpib0::INTFC, as a VISA library names the gateway's interface.
    static const QRegularExpression visa(QStringLiteral("^TCPIP\\d*::([^:]+|\\[[^\\]]+\\])::([A-Za-z]+\\d*)::INTFC$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // An unbracketed host may hold no colon, so an IPv6 host has to be written in brackets;
    // otherwise its colons could not be told from the one before the interface.
    static const QRegularExpression plain(QStringLiteral("^(\\[[^\\]]+\\]|[^:\\[\\]]+)(?::([A-Za-z]+\\d*))?$"));
    QRegularExpressionMatch m = visa.match(value);
    if (!m.hasMatch())
        m = plain.match(value);
    if (!m.hasMatch() || value.isEmpty()) {
        *error = QStringLiteral("\"%1\" is neither HOST[:INTERFACE] nor TCPIP0::HOST::INTERFACE::INTFC.").arg(value);
        return std::nullopt;
    }
    target.host = m.captured(1);
    // The brackets only delimit the host in the text; the resolver needs the bare address, so the
    // first and last characters are dropped.
    if (target.host.startsWith(QLatin1Char('[')))
        target.host = target.host.mid(1, target.host.size() - 2);
    if (!m.captured(2).isEmpty())
        target.interfaceName = m.captured(2);
    return target;
}

// Codes outside the list share one text, which is why the messages in failed() print the number as
// well.
QString Vxi11Driver::errorName(long code)
{
    switch (code) {
    case 0: return QStringLiteral("no error");
    case 1: return QStringLiteral("syntax error");
    case 3: return QStringLiteral("device not accessible");
    case 4: return QStringLiteral("invalid link identifier");
    case 5: return QStringLiteral("parameter error");
    case 6: return QStringLiteral("channel not established");
    case 8: return QStringLiteral("operation not supported");
    case 9: return QStringLiteral("out of resources");
    case 11: return QStringLiteral("device locked by another link");
    case 12: return QStringLiteral("no lock held by this link");
    case 15: return QStringLiteral("I/O timeout");
    case 17: return QStringLiteral("I/O error");
    case 21: return QStringLiteral("invalid address");
    case 23: return QStringLiteral("abort");
    case 29: return QStringLiteral("channel already established");
    default: return QStringLiteral("unknown error");
    }
}

Vxi11Driver::Vxi11Driver(Target target, ProblemHandler onProblem)
    : m_target(std::move(target))
    , m_problems(std::move(onProblem))
    , m_rpc(std::make_unique<Rpc>())
{
}

Vxi11Driver::~Vxi11Driver()
{
    // The unlock calls need the live client, so they have to come before disconnect().
    releaseLocks();
    disconnect();
}

QString Vxi11Driver::backendProblem() const
{
    return m_problems.text();
}

void Vxi11Driver::report(const QString &key, const QString &sentence)
{
    m_problems.report(key, sentence);
}

QString Vxi11Driver::where() const
{
    return QStringLiteral("the VXI-11 gateway at %1").arg(m_target.host);
}

// ---- connection

bool Vxi11Driver::open()
{
    // Only one attempt is made in the object's life. Later calls get the first result back, so an
    // unreachable gateway costs its connection time-outs once and not on each bus call.
    if (m_openTried)
        return m_usable;
    m_openTried = true;
    QString error;
    if (!connect(&error)) {
        m_openError = error;
        disconnect();
        return false;
    }
    m_usable = true;
    return true;
}

// Builds the whole chain from nothing, for open() and again for run() after a failure. On false,
// *error holds a sentence without its final stop, and the client may still exist if only the link
// was refused; both callers then call disconnect().
bool Vxi11Driver::connect(QString *error)
{
    disconnect();
    // The portmapper names the core channel's port.
    QString reason;
    const std::optional<unsigned> port =
        PortmapperLookup(m_target.host, kProgram, kVersion, kCommandSeconds, &reason);
    if (!port) {
        *error = QStringLiteral("%1 could not be reached: %2").arg(where(), reason);
        return false;
    }
    // The portmapper answers 0 for a program that is not registered. That is a host that replied
    // but offers no such service, so it gets a message of its own.
    if (*port == 0) {
        *error = QStringLiteral("%1 runs no VXI-11 service: its portmapper knows no program 0x0607AF version 1")
                     .arg(m_target.host);
        return false;
    }
    // Counts the portmapper's exchange; the RPC calls are counted in call().
    ++m_roundTrips;
    AdapterLink link;
    if (!link.connectTcp(m_target.host, static_cast<quint16>(*port), kConnectSeconds, &reason)) {
        *error = QStringLiteral("the VXI-11 service of %1 on port %2 could not be reached (%3)")
                     .arg(where())
                     .arg(*port)
                     .arg(reason);
        return false;
    }
    // release() hands the connected socket over, so the AdapterLink going out of scope no longer
    // governs it. The client must be in place before makeLink(), which goes through call().
    m_rpc->client = RpcClientOn(link.release(), kProgram, kVersion, kCommandSeconds);
    m_rpc->port = static_cast<quint16>(*port);
    if (!m_rpc->client) {
        *error = QStringLiteral("the RPC library refused the connection to %1").arg(where());
        return false;
    }
    long lid = -1;
    const Outcome made = makeLink(m_target.interfaceName.toLatin1(), kCommandSeconds, &lid);
    // Two separate failures: here the RPC itself did not complete, while below the gateway
    // answered and refused, with a code to name.
    if (made.kind != Outcome::Done) {
        *error = made.kind == Outcome::TimedOut
                     ? QStringLiteral("%1 did not answer (no link within %2 s)").arg(where(), seconds(kCommandSeconds))
                     : QStringLiteral("%1 closed the connection (%2)").arg(where(), made.cause);
        return false;
    }
    if (made.error != 0) {
        *error = QStringLiteral("%1 refused the link to its interface %2: %3 (error %4)")
                     .arg(where(), m_target.interfaceName, errorName(made.error))
                     .arg(made.error);
        return false;
    }
    m_interfaceLink = lid;
    return true;
}

void Vxi11Driver::disconnect()
{
    // Links end with the connection: the gateway frees them when the client goes.
    m_rpc->close();
    m_links.clear();
    m_interfaceLink = -1;
    m_benchLink = -1;
    // Lets benchCommand() ask for its link again on the next connection, since the answer of the
    // old one no longer counts.
    m_benchTried = false;
}

// Gate in front of the bus calls; connects on first use. After a failed open the reason is
// reported under the name of the call that met it. After a lost connection m_openError is empty,
// so nothing is added to the report run() already made.
bool Vxi11Driver::ready(const char *call)
{
    if (!m_openTried)
        open();
    if (m_usable && m_rpc->client)
        return true;
    if (!m_openError.isEmpty())
        report(QStringLiteral("open"),
               QStringLiteral("The GPIB call %1 failed: %2.").arg(QLatin1String(call), m_openError));
    return false;
}

// ---- calls

namespace {

// Sorts the RPC library's status into an Outcome. Its last field, sent, decides whether run() may
// repeat an exchange: it is false only where the request surely did not leave, and true wherever
// the gateway may have acted on it. secs is used for the message alone.
Vxi11Driver::Outcome outcomeOf(clnt_stat status, double secs)
{
    using Outcome = Vxi11Driver::Outcome;
    switch (status) {
    case RPC_SUCCESS:
        return Outcome{};
    case RPC_TIMEDOUT:
        return Outcome{Outcome::TimedOut, 0, QStringLiteral("it did not answer within %1 s").arg(seconds(secs)), true};
    case RPC_CANTSEND:
    case RPC_CANTENCODEARGS:
        return Outcome{Outcome::Lost, 0, QStringLiteral("the request could not be sent"), false};
    case RPC_CANTRECV:
        return Outcome{Outcome::Lost, 0, QStringLiteral("the connection was closed"), true};
    case RPC_CANTDECODERES:
        return Outcome{Outcome::Lost, 0, QStringLiteral("its answer was longer than asked for or garbled"), true};
    default:
        return Outcome{Outcome::Lost, 0, QString::fromLocal8Bit(clnt_sperrno(status)).trimmed(), true};
    }
}

} // namespace

// The single path for RPC requests. in and out are XDR routines, passed as void pointers; secs
// bounds the wait for the reply and should exceed the I/O time given to the gateway, so that the
// gateway's own time-out answer arrives first. Only the transport is judged here: the caller
// copies the reply's error field into the Outcome.
Vxi11Driver::Outcome Vxi11Driver::call(unsigned long procedure, void *in, void *inArguments, void *out, void *result,
                                       double secs)
{
    if (!m_rpc->client)
        return Outcome{Outcome::Lost, 0, QStringLiteral("not connected"), false};
    // A connection the gateway has closed meanwhile (an idle one, a restart) is known before sending.
    int fd = -1;
    if (clnt_control(m_rpc->client, CLGET_FD, reinterpret_cast<char *>(&fd)) && fd >= 0) {
        // The zero time-out makes this a look, not a wait. Finding the hang-up now gives sent =
        // false, so run() can repeat even a write over a new connection; found after sending, the
        // same hang-up would make the write fail.
        pollfd p{fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            return Outcome{Outcome::Lost, 0, QStringLiteral("the gateway closed the connection"), false};
    }
    timeval bound = timevalOf(secs);
    // Once a time-out has been set through clnt_control, the library ignores the one given to
    // clnt_call, so it has to be set anew for each call.
    clnt_control(m_rpc->client, CLSET_TIMEOUT, reinterpret_cast<char *>(&bound));
    ++m_roundTrips;
    const clnt_stat status = clnt_call(m_rpc->client, procedure, reinterpret_cast<xdrproc_t>(in),
                                       static_cast<caddr_t>(inArguments), reinterpret_cast<xdrproc_t>(out),
                                       static_cast<caddr_t>(result), bound);
    return outcomeOf(status, secs);
}

// Runs an exchange and recovers from a transport failure. remote has to fetch its link itself,
// because connect() empties m_links before the second run. An error the gateway answered with
// counts as Done and comes back without a repeat.
template <typename Call>
Vxi11Driver::Outcome Vxi11Driver::run(Call &&remote, bool repeatable)
{
    Outcome o = remote();
    if (o.kind == Outcome::Done)
        return o;
    // The gateway stopped answering or the connection dropped (an idle connection closed, a reset):
    // connected anew once, and the call repeated when nothing of it reached the instrument.
    QString error;
    if (connect(&error)) {
        // The instrument may already have acted on a sent write, or given up the bytes of a sent
        // read, so repeating could act twice or skip data. This call fails with its first outcome,
        // but m_usable stays true and the next call uses the new connection.
        if (o.sent && !repeatable)
            return o;
        const Outcome again = remote();
        if (again.kind == Outcome::Done)
            return again;
        o = again;
    } else {
        o.cause += QStringLiteral("; connecting again failed: ") + error;
    }
    // From here ready() refuses further calls: m_openTried stays set, so open() does not connect
    // again. m_lost also tells releaseLocks() that there is nothing left to unlock.
    m_usable = false;
    m_lost = true;
    report(QStringLiteral("lost"), QStringLiteral("The connection to %1 was lost: %2.").arg(where(), o.cause));
    disconnect();
    o.kind = Outcome::Lost;
    return o;
}

// Makes a link to the interface ("gpib0"), to a device behind it ("gpib0,5") or to the bench name.
// *lid is written whenever the gateway answered, so it means something only when error is 0.
Vxi11Driver::Outcome Vxi11Driver::makeLink(const QByteArray &name, double secs, long *lid)
{
    // The parameters want a writable char pointer, hence a copy that lives until the call is over.
    QByteArray device = name;
    Create_LinkParms parms{};
    // The client number is taken from this object's address, cut to 31 bits so that it is a
    // non-negative value in a signed 32-bit field.
    parms.clientId = static_cast<long>(reinterpret_cast<quintptr>(this) & 0x7fffffff);
    parms.lockDevice = FALSE;
    parms.lock_timeout = 0;
    parms.device = device.data();
    Create_LinkResp reply{};
    Outcome o = call(create_link, reinterpret_cast<void *>(xdr_Create_LinkParms), &parms,
                     reinterpret_cast<void *>(xdr_Create_LinkResp), &reply, secs);
    if (o.kind == Outcome::Done) {
        o.error = reply.error;
        // Marks the error as a refused link rather than an instrument's answer; failed() words it
        // differently, and FindLstn then has no link to give back.
        o.linking = reply.error != 0;
        *lid = reply.lid;
        // Only the interface link's reply sets the size of write pieces. The clamp keeps it
        // usable: a stated 0 becomes 1, and 4 MiB becomes 1 MiB.
        if (reply.error == 0 && name == m_target.interfaceName.toLatin1())
            m_maxWrite = std::clamp<unsigned long>(reply.maxRecvSize, 1, kMaxWritePiece);
    }
    return o;
}

// Gives the link of a primary address, making and locking it on first use. A known link costs no
// round trip.
Vxi11Driver::Outcome Vxi11Driver::linkFor(int pad, long *lid)
{
    const auto known = m_links.find(pad);
    if (known != m_links.end()) {
        *lid = known->second;
        return Outcome{};
    }
    const Outcome o = makeLink(QStringLiteral("%1,%2").arg(m_target.interfaceName).arg(pad).toLatin1(),
                               kCommandSeconds, lid);
    if (o.kind != Outcome::Done || o.error != 0)
        return o;
    // Entered before the lock is tried, because forgetLink() finds the link to destroy through
    // this map.
    m_links[pad] = *lid;
    // The instrument is the run's alone: no other client's question or answer mixes into it.
    const Outcome locked = lockLink(*lid);
    // Without this the next call would find the link in the map and use the instrument without
    // holding its lock.
    if (locked.kind == Outcome::Done && locked.error == kErrorLocked)
        forgetLink(pad);
    // Error 11 or a failed lock call is passed on. Other lock answers are let through: with error
    // 8 the caller gets o, whose error is 0, and the link is used unlocked.
    return locked.kind == Outcome::Done && locked.error != kErrorLocked ? o : locked;
}

Vxi11Driver::Outcome Vxi11Driver::lockLink(long lid)
{
    // A negative wait counts as 0. With 2.5 s the gateway is told 2500 ms and the RPC waits 3.5 s,
    // so the answer "locked" can still arrive after the full wait.
    const auto waitMs = static_cast<unsigned long>(std::max(0.0, m_target.lockWaitSeconds) * 1000.0);
    Device_LockParms parms{lid, kFlagWaitLock, waitMs};
    Device_Error reply{};
    Outcome o = call(device_lock, reinterpret_cast<void *>(xdr_Device_LockParms), &parms,
                     reinterpret_cast<void *>(xdr_Device_Error), &reply, waitMs / 1000.0 + kLatencySeconds);
    if (o.kind == Outcome::Done)
        o.error = reply.error; // a gateway without locks (not supported) is used as it is
    return o;
}

void Vxi11Driver::releaseLocks()
{
    if (!m_usable || m_lost || !m_rpc->client)
        return;
    // Stops at the first unlock that gets no answer, so a dead gateway delays the destructor by
    // one latency bound and not by one for each link.
    for (const auto &[pad, lid] : m_links) {
        Device_Link link = lid;
        Device_Error reply{};
        if (call(device_unlock, reinterpret_cast<void *>(xdr_Device_Link), &link,
                 reinterpret_cast<void *>(xdr_Device_Error), &reply, kLatencySeconds)
                .kind != Outcome::Done)
            return;
    }
}

void Vxi11Driver::forgetLink(int pad)
{
    const auto known = m_links.find(pad);
    if (known == m_links.end())
        return;
    Device_Link lid = known->second;
    // Erased before the call, so the address gets a new link next time even if the gateway does
    // not answer this one. The reply is ignored for that reason.
    m_links.erase(known);
    Device_Error reply{};
    call(destroy_link, reinterpret_cast<void *>(xdr_Device_Link), &lid, reinterpret_cast<void *>(xdr_Device_Error),
         &reply, kCommandSeconds);
}

// ---- status of a call

int Vxi11Driver::failed(const Outcome &o, const char *name, int pad)
{
    // run() has already reported a connection that could not be restored, so nothing is reported
    // here.
    if (o.kind != Outcome::Done)
        return driverFailure();
    const QString device = pad >= 0 ? QStringLiteral("the device at GPIB address %1").arg(pad)
                                    : QStringLiteral("the interface %1").arg(m_target.interfaceName);
    // A time-out is an ordinary bus result, so it sets the status without reporting a problem.
    if (o.error == kErrorTimeout)
        return timedOut();
    // Tested before linking, so a lock conflict gets this message whether it came from making the
    // link or from locking it.
    if (o.error == kErrorLocked) {
        report(QStringLiteral("locked %1").arg(pad),
               QStringLiteral("The GPIB call %1 failed: %2 behind %3 is locked by another client (%4, error %5; "
                              "waited %6 s for the lock).")
                   .arg(QLatin1String(name), device, where(), errorName(o.error))
                   .arg(o.error)
                   .arg(seconds(m_target.lockWaitSeconds)));
        return driverFailure();
    }
    if (o.linking) {
        report(QStringLiteral("link %1 %2").arg(pad).arg(o.error),
               QStringLiteral("The GPIB call %1 failed: %2 refused the link to %3: %4 (error %5).")
                   .arg(QLatin1String(name), where(), device, errorName(o.error))
                   .arg(o.error));
        // An address without a device is no listener: the bus's own answer to it.
        return o.error == kErrorNotAccessible || o.error == kErrorInvalidAddress ? fail(Gpib::ENOL) : driverFailure();
    }
    // The key holds call and code but no address: the same error from two instruments in the same
    // call shares one key.
    report(QStringLiteral("error %1 %2").arg(QLatin1String(name)).arg(o.error),
           QStringLiteral("The GPIB call %1 failed: %2 answered for %3: %4 (error %5).")
               .arg(QLatin1String(name), where(), device, errorName(o.error))
               .arg(o.error));
    return driverFailure();
}

// ---- the exchanges

Vxi11Driver::Outcome Vxi11Driver::readStatus(int pad, unsigned long timeoutMs, int *status)
{
    long lid = -1;
    Outcome o = linkFor(pad, &lid);
    if (o.kind != Outcome::Done || o.error != 0)
        return o;
    Device_GenericParms parms{lid, 0, 0, timeoutMs};
    Device_ReadStbResp reply{};
    o = call(device_readstb, reinterpret_cast<void *>(xdr_Device_GenericParms), &parms,
             reinterpret_cast<void *>(xdr_Device_ReadStbResp), &reply, timeoutMs / 1000.0 + kLatencySeconds);
    if (o.kind == Outcome::Done) {
        o.error = reply.error;
        *status = reply.stb;
        // The gateway no longer knows this link, so there is nothing to destroy. Dropping the
        // entry makes the next call to this address create a new one, while this call still fails.
        if (reply.error == kErrorInvalidLink)
            m_links.erase(pad);
    }
    return o;
}

// One device_read of at most count bytes, shared by ibrd and ibrdf. Bytes are appended to *data
// even when the gateway reports an error, so what arrived before a time-out is kept.
Vxi11Driver::Outcome Vxi11Driver::readPiece(int pad, unsigned long count, double secs, int eos, QByteArray *data,
                                            bool *end)
{
    long lid = -1;
    Outcome o = linkFor(pad, &lid);
    if (o.kind != Outcome::Done || o.error != 0)
        return o;
    Device_ReadParms parms{};
    parms.lid = lid;
    parms.requestSize = count;
    parms.io_timeout = milliseconds(secs);
    parms.lock_timeout = 0;
    // ibdev's eos: REOS (0x400) ends a read at the character in its low byte too.
    parms.flags = (eos & kEndOfStringRead) ? kFlagTermChar : 0;
    // For example eos 0x40A sets the flag and ends the read at 0x0A. With eos 0x0A the 0x400 bit
    // is missing, the flag stays 0 and the character has no effect.
    parms.termChar = static_cast<char>(eos & 0xFF);
    Device_ReadResp reply{};
    // The decoder allows exactly what was asked for, so a gateway sending more than requestSize
    // fails the call instead of filling memory.
    t_readBound = static_cast<u_int>(count);
    o = call(device_read, reinterpret_cast<void *>(xdr_Device_ReadParms), &parms,
             reinterpret_cast<void *>(decodeBoundedRead), &reply, secs + kLatencySeconds);
    if (o.kind == Outcome::Done) {
        o.error = reply.error;
        data->append(reply.data.data_val, static_cast<qsizetype>(reply.data.data_len));
        *end = (reply.reason & kReasonEnd) != 0;
    }
    // Frees the buffer xdr_bytes allocated. It runs after failed calls too, where the zeroed reply
    // holds a null pointer and nothing is freed.
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp), reinterpret_cast<char *>(&reply));
    return o;
}

// Shared by the calls that carry only a link and a time-out and return only an error code, namely
// device_clear and device_local.
int Vxi11Driver::generic(int pad, double secs, unsigned long procedure, const char *name, bool repeatable)
{
    const Outcome o = run(
        [&]() {
            long lid = -1;
            Outcome made = linkFor(pad, &lid);
            if (made.kind != Outcome::Done || made.error != 0)
                return made;
            Device_GenericParms parms{lid, 0, 0, milliseconds(secs)};
            Device_Error reply{};
            Outcome done = call(procedure, reinterpret_cast<void *>(xdr_Device_GenericParms), &parms,
                                reinterpret_cast<void *>(xdr_Device_Error), &reply, secs + kLatencySeconds);
            done.error = reply.error;
            return done;
        },
        repeatable);
    if (o.kind != Outcome::Done || o.error != 0)
        return failed(o, name, pad);
    return ok();
}

// Sends a command to the interface itself over m_interfaceLink. It is run as repeatable, since
// clearing the interface or setting remote enable twice ends in the same state.
int Vxi11Driver::docmd(long command, std::optional<int16_t> argument, const char *name)
{
    const Outcome o = run(
        [&]() {
            // Reported as not sent, so run() connects anew, which makes the interface link, and
            // tries once more.
            if (m_interfaceLink < 0)
                return Outcome{Outcome::Lost, 0, QStringLiteral("no interface link"), false};
            char data[2] = {};
            Device_DocmdParms parms{};
            parms.lid = m_interfaceLink;
            parms.io_timeout = milliseconds(kCommandSeconds);
            parms.cmd = command;
            parms.network_order = TRUE;
            // The argument travels as two bytes, high byte first, to match network_order: 1 is
            // sent as 00 01. Without an argument datasize stays 0.
            if (argument) {
                data[0] = static_cast<char>((*argument >> 8) & 0xFF);
                data[1] = static_cast<char>(*argument & 0xFF);
                parms.datasize = 2;
                parms.data_in.data_in_len = 2;
                parms.data_in.data_in_val = data;
            }
            Device_DocmdResp reply{};
            Outcome done = call(device_docmd, reinterpret_cast<void *>(xdr_Device_DocmdParms), &parms,
                                reinterpret_cast<void *>(decodeBoundedDocmd), &reply, kCommandSeconds + kLatencySeconds);
            done.error = reply.error;
            xdr_free(reinterpret_cast<xdrproc_t>(xdr_Device_DocmdResp), reinterpret_cast<char *>(&reply));
            return done;
        },
        true);
    // A gateway that does not do it does it on its own (it holds remote enable, it cleared the
    // interface at power-up): no failure.
    if (o.kind == Outcome::Done && (o.error == 0 || o.error == kErrorNotSupported))
        return ok();
    return failed(o, name, -1);
}

// Sends a line over a separate link and returns the trimmed answer. It uses call() directly
// instead of run(), so a failure here only yields nullopt: it neither reconnects nor marks the bus
// as lost.
std::optional<QString> Vxi11Driver::benchCommand(const QByteArray &command)
{
    if (!ready("bench command"))
        return std::nullopt;
    if (m_benchLink < 0) {
        // A gateway that refused this link is not asked again until disconnect() resets the flag.
        if (m_benchTried)
            return std::nullopt;
        m_benchTried = true;
        long lid = -1;
        const Outcome o = makeLink(kBenchLinkName, kCommandSeconds, &lid);
        if (o.kind != Outcome::Done || o.error != 0)
            return std::nullopt;
        m_benchLink = lid;
    }
    QByteArray line = command + '\n';
    Device_WriteParms write{};
    write.lid = m_benchLink;
    write.io_timeout = milliseconds(kCommandSeconds);
    write.flags = kFlagEnd;
    write.data.data_len = static_cast<u_int>(line.size());
    write.data.data_val = line.data();
    Device_WriteResp written{};
    Outcome o = call(device_write, reinterpret_cast<void *>(xdr_Device_WriteParms), &write,
                     reinterpret_cast<void *>(xdr_Device_WriteResp), &written, kCommandSeconds + kLatencySeconds);
    if (o.kind != Outcome::Done || written.error != 0)
        return std::nullopt;
    Device_ReadParms read{};
    read.lid = m_benchLink;
    read.requestSize = kMaxCommandAnswer;
    read.io_timeout = milliseconds(kCommandSeconds);
    Device_ReadResp reply{};
    t_readBound = kMaxCommandAnswer;
    o = call(device_read, reinterpret_cast<void *>(xdr_Device_ReadParms), &read,
             reinterpret_cast<void *>(decodeBoundedRead), &reply, kCommandSeconds + kLatencySeconds);
    std::optional<QString> answer;
    if (o.kind == Outcome::Done && reply.error == 0)
        answer = QString::fromLatin1(reply.data.data_val, static_cast<qsizetype>(reply.data.data_len)).trimmed();
    // Comes after fromLatin1 has copied the text, since it frees the bytes the answer was made
    // from.
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp), reinterpret_cast<char *>(&reply));
    return answer;
}

// ---- the calls

int Vxi11Driver::SendIFC(int board)
{
    if (board != kBoard)
        return fail(Gpib::ENEB);
    if (!ready("SendIFC"))
        return driverFailure();
    return docmd(kDocmdInterfaceClear, std::nullopt, "SendIFC");
}

int Vxi11Driver::ibsre(int board, int value)
{
    if (board != kBoard)
        return fail(Gpib::ENEB);
    if (!ready("ibsre"))
        return driverFailure();
    return docmd(kDocmdRemoteEnable, static_cast<int16_t>(value != 0 ? 1 : 0), "ibsre");
}

// Polls the listed addresses through ListenerSearch, which fills results. A device's error means
// "absent" and the search goes on; a lost connection aborts it.
int Vxi11Driver::FindLstn(int board, const int16_t *addressList, int16_t *results, int limit)
{
    if (board != kBoard)
        return fail(Gpib::ENEB);
    if (!ready("FindLstn"))
        return driverFailure();
    bool lost = false;
    // A device listens where it answers a serial poll; the links of addresses without one are let go.
    const ListenerSearch r = ListenerSearch::run(addressList, results, limit, [&](int16_t address) {
        // Address 0 and values above kMaxPad are answered as absent without a round trip.
        if (address <= 0 || address > kMaxPad)
            return ListenerSearch::kAbsent;
        int status = 0;
        const Outcome o = run([&]() { return readStatus(address, kFindListenerTimeoutMs, &status); }, true);
        if (o.kind != Outcome::Done) {
            lost = true;
            return ListenerSearch::kAbort;
        }
        if (o.error != 0) {
            // A refused link was never entered in the map. One that was made but whose poll failed
            // is destroyed, which otherwise would stay open for an address with no device.
            if (!o.linking)
                forgetLink(address);
            return ListenerSearch::kAbsent;
        }
        return ListenerSearch::kListens;
    });
    if (r.aborted || lost)
        return driverFailure();
    return setStatus(r.status, r.error, r.count);
}

// The base class makes the handle; eos is kept here because readPiece() has to send it with each
// read. Only a positive ud is a valid handle.
int Vxi11Driver::ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    const int ud = HandleDriver::ibdev(board, pad, sad, tmo, eot, eos);
    if (ud > 0)
        m_endOfString[ud] = eos;
    return ud;
}

int Vxi11Driver::clearDevice(int pad)
{
    // A status byte queued before the clear must not be handed out by a later ibrsp.
    forgetQueuedStatus(pad);
    return generic(pad, kCommandSeconds, device_clear, "DevClear", true);
}

int Vxi11Driver::ibloc(int ud)
{
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    if (!ready("ibloc"))
        return driverFailure();
    return generic(h->pad, kCommandSeconds, device_local, "ibloc", true);
}

int Vxi11Driver::ibrsp(int ud, char *statusByte)
{
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    if (!ready("ibrsp"))
        return driverFailure();
    // A queued status byte is used up first, without polling the instrument.
    if (takeQueuedStatus(h->pad, statusByte))
        return ok(1);
    int status = 0;
    const unsigned long ms = milliseconds(DeviceHandles::seconds(*h));
    const Outcome o = run([&]() { return readStatus(h->pad, ms, &status); }, true);
    if (o.kind != Outcome::Done || o.error != 0)
        return failed(o, "ibrsp", h->pad);
    *statusByte = static_cast<char>(status);
    return ok(1);
}

// Sends the buffer in pieces no larger than the gateway accepts. With a limit of 1000, 2500 bytes
// go as 1000, 1000 and 500, and only the last carries the END flag, provided the handle has eot
// set.
int Vxi11Driver::ibwrt(int ud, const char *buffer, long count)
{
    Handle *h = handle(ud);
    if (!h || count < 0)
        return fail(Gpib::EARG);
    if (!ready("ibwrt"))
        return driverFailure();
    const double secs = DeviceHandles::seconds(*h);
    long done = 0;
    do {
        const unsigned long piece = std::min<unsigned long>(static_cast<unsigned long>(count - done),
                                                            m_maxWrite > 0 ? m_maxWrite : kMaxWritePiece);
        const bool last = done + static_cast<long>(piece) >= count;
        unsigned long taken = 0;
        const Outcome o = run(
            [&]() {
                long lid = -1;
                Outcome made = linkFor(h->pad, &lid);
                if (made.kind != Outcome::Done || made.error != 0)
                    return made;
                Device_WriteParms parms{};
                parms.lid = lid;
                parms.io_timeout = milliseconds(secs);
                // END on an earlier piece would make the instrument take a part of the message for
                // the whole.
                parms.flags = last && h->eot ? kFlagEnd : 0;
                parms.data.data_len = static_cast<u_int>(piece);
                parms.data.data_val = const_cast<char *>(buffer + done);
                Device_WriteResp reply{};
                Outcome sent = call(device_write, reinterpret_cast<void *>(xdr_Device_WriteParms), &parms,
                                    reinterpret_cast<void *>(xdr_Device_WriteResp), &reply, secs + kLatencySeconds);
                sent.error = reply.error;
                taken = reply.size;
                return sent;
            },
            false);
        // The bytes taken before the time-out are added to the count, so the caller sees how far
        // the write came.
        if (o.kind == Outcome::Done && o.error == kErrorTimeout)
            return timedOut(done + static_cast<long>(std::min<unsigned long>(taken, piece)));
        if (o.kind != Outcome::Done || o.error != 0)
            return failed(o, "ibwrt", h->pad);
        // Advances by what the gateway took, not by what was offered, so the rest goes with the
        // next piece. The cap keeps a reply claiming more than the piece from moving done past
        // count.
        done += static_cast<long>(std::min<unsigned long>(taken, piece));
        // No progress is treated as a time-out; otherwise the loop would offer the same bytes
        // forever.
        if (taken == 0)
            return timedOut(done);
    } while (done < count);
    return ok(count);
}

// Reads one piece of a reply into the caller's buffer, of at most kMaxReplyBytes even when count
// is larger.
int Vxi11Driver::ibrd(int ud, char *buffer, long count)
{
    Handle *h = handle(ud);
    if (!h || count < 0)
        return fail(Gpib::EARG);
    if (!ready("ibrd"))
        return driverFailure();
    const unsigned long wanted = static_cast<unsigned long>(std::min<long>(count, kMaxReplyBytes));
    QByteArray data;
    bool end = false;
    const Outcome o = run(
        [&]() {
            data.clear();
            return readPiece(h->pad, wanted, DeviceHandles::seconds(*h), m_endOfString[ud], &data, &end);
        },
        false);
    const long n = static_cast<long>(std::min<qsizetype>(data.size(), count));
    // Copied before the outcome is looked at, so a read that timed out still delivers its partial
    // data along with the count.
    if (n > 0)
        std::memcpy(buffer, data.constData(), static_cast<size_t>(n));
    if (o.kind == Outcome::Done && o.error == kErrorTimeout)
        return timedOut(n);
    if (o.kind != Outcome::Done || o.error != 0)
        return failed(o, "ibrd", h->pad);
    // Without END the talker has more to say: a reply longer than count returns CMPL alone, and
    // the next ibrd goes on from there.
    return setStatus(Gpib::CMPL | (end ? Gpib::END : 0), 0, n);
}

// Supplies the poll for waitForServiceRequest(). A device error yields -1 in place of a status
// byte; only a lost exchange returns a failure status.
int Vxi11Driver::ibwait(int ud, int mask)
{
    return waitForServiceRequest(ud, mask, [this](const Handle &h, int *statusByte) -> std::optional<int> {
        int status = 0;
        const Outcome o = run([&]() { return readStatus(h.pad, milliseconds(kCommandSeconds), &status); }, true);
        if (o.kind != Outcome::Done)
            return driverFailure();
        *statusByte = o.error == 0 ? status : -1;
        return std::nullopt;
    });
}

int Vxi11Driver::ibrdf(int ud, const QString &fileName)
{
    QFile file(fileName);
    int status = 0;
    // On null, beginFileRead() has already put the call's result into status.
    Handle *h = beginFileRead(ud, &file, &status);
    if (!h)
        return status;
    long total = 0;
    for (;;) {
        QByteArray data;
        bool end = false;
        const Outcome o = run(
            [&]() { return readPiece(h->pad, kFilePiece, DeviceHandles::seconds(*h), m_endOfString[ud], &data, &end); },
            false);
        // Written before the outcome is checked, so bytes that came ahead of a time-out end up in
        // the file and in the total.
        if (file.write(data) != data.size())
            return fail(Gpib::EFSO);
        total += static_cast<long>(data.size());
        if (o.kind == Outcome::Done && o.error == kErrorTimeout)
            return timedOut(total);
        if (o.kind != Outcome::Done || o.error != 0)
            return failed(o, "ibrdf", h->pad);
        if (end)
            return setStatus(Gpib::CMPL | Gpib::END, 0, total);
        // Checked after writing, so the file can pass the limit by less than one piece. A reply
        // that ends exactly at the limit has already returned as complete above.
        if (total >= kMaxFileBytes)
            return setStatus(Gpib::ERR | Gpib::CMPL, Gpib::EABO, total);
    }
}
