#include "sim/Vxi11Server.h"

#include "bus/AdapterLink.h"
#include "bus/GpibConstants.h"
#include "bus/Portmapper.h"
#include "sim/SimBench.h"
#include "sim/SimDevice.h"
#include "sim/SimTechnician.h"
#include "sim/ServedTimeout.h"
#include "sim/SimulatedBus.h"
#include "sim/TdsScope.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/rpc.h>
// After rpc.h, which they need.
#include <rpc/pmap_clnt.h>
#include <rpc/rpc_com.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vxi11.h>

namespace {

constexpr int kMaxPad = 30;
// The most bytes one reply keeps for its client, and one message taken from it.
constexpr qsizetype kMaxReplyBytes = 16 * 1024 * 1024;
constexpr qsizetype kMaxMessageBytes = 16 * 1024 * 1024;
constexpr int kReadPiece = 4096;
constexpr int kPollMs = 250;
constexpr double kRegisteredCheckSeconds = 2.0;
const QByteArray kBenchLink = "osvanti-bench";

// Error codes (VXI-11 B.5.2) and the reasons a read ends.
constexpr long kNoError = 0;
constexpr long kNotAccessible = 3;
constexpr long kInvalidLink = 4;
constexpr long kParameterError = 5;
constexpr long kChannelNotEstablished = 6;
constexpr long kNotSupported = 8;
constexpr long kOutOfResources = 9;
constexpr long kLocked = 11;
constexpr long kNoLockHeld = 12;
constexpr long kIoTimeout = 15;
constexpr long kIoError = 17;
constexpr long kReasonRequestCount = 1;
constexpr long kReasonChar = 2;
constexpr long kReasonEnd = 4;
constexpr long kFlagEnd = 0x08;
constexpr long kFlagTermChar = 0x80;

// The interface link's commands (VXI-11.2 B.6) and what bus status asks for.
constexpr long kDocmdBusStatus = 0x020001;
constexpr long kDocmdRemoteEnable = 0x020003;
constexpr long kDocmdBusAddress = 0x02000A;
constexpr long kDocmdInterfaceClear = 0x020010;

Vxi11Server *g_server = nullptr;

// A copy the RPC library frees after sending the reply.
char *copied(const QByteArray &bytes)
{
    char *out = static_cast<char *>(std::malloc(static_cast<size_t>(std::max<qsizetype>(bytes.size(), 1))));
    if (out && !bytes.isEmpty())
        std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    return out;
}

int connectionOf(svc_req *request)
{
    return request->rq_xprt->xp_fd;
}

} // namespace

// ---- the RPC dispatch's procedures (rpcgen -M: the result is filled in, TRUE sends it)

extern "C" {

bool_t create_link_1_svc(Create_LinkParms *in, Create_LinkResp *out, svc_req *request)
{
    long lid = 0;
    out->error = g_server->createLink(connectionOf(request), QByteArray(in->device ? in->device : ""),
                                      in->lockDevice != 0, &lid);
    out->lid = lid;
    out->abortPort = 0;
    out->maxRecvSize = Vxi11Server::kMaxWriteBytes;
    return TRUE;
}

bool_t device_write_1_svc(Device_WriteParms *in, Device_WriteResp *out, svc_req *request)
{
    unsigned long taken = 0;
    out->error = g_server->write(connectionOf(request), in->lid,
                                 QByteArray(in->data.data_val, static_cast<qsizetype>(in->data.data_len)),
                                 (in->flags & kFlagEnd) != 0, in->io_timeout, &taken);
    out->size = taken;
    return TRUE;
}

bool_t device_read_1_svc(Device_ReadParms *in, Device_ReadResp *out, svc_req *request)
{
    QByteArray data;
    long reason = 0;
    out->error = g_server->read(connectionOf(request), in->lid, in->requestSize, in->io_timeout,
                                (in->flags & kFlagTermChar) != 0, in->termChar, &data, &reason);
    out->reason = reason;
    out->data.data_len = static_cast<u_int>(data.size());
    out->data.data_val = copied(data);
    return TRUE;
}

bool_t device_readstb_1_svc(Device_GenericParms *in, Device_ReadStbResp *out, svc_req *request)
{
    unsigned char status = 0;
    out->error = g_server->readStatus(connectionOf(request), in->lid, in->io_timeout, &status);
    out->stb = status;
    return TRUE;
}

bool_t device_trigger_1_svc(Device_GenericParms *in, Device_Error *out, svc_req *request)
{
    out->error = g_server->generic(connectionOf(request), in->lid);
    return TRUE;
}

bool_t device_clear_1_svc(Device_GenericParms *in, Device_Error *out, svc_req *request)
{
    out->error = g_server->clear(connectionOf(request), in->lid);
    return TRUE;
}

bool_t device_remote_1_svc(Device_GenericParms *in, Device_Error *out, svc_req *request)
{
    out->error = g_server->generic(connectionOf(request), in->lid);
    return TRUE;
}

bool_t device_local_1_svc(Device_GenericParms *in, Device_Error *out, svc_req *request)
{
    out->error = g_server->local(connectionOf(request), in->lid);
    return TRUE;
}

bool_t device_lock_1_svc(Device_LockParms *in, Device_Error *out, svc_req *request)
{
    out->error = g_server->lock(connectionOf(request), in->lid);
    return TRUE;
}

bool_t device_unlock_1_svc(Device_Link *in, Device_Error *out, svc_req *request)
{
    out->error = g_server->unlock(connectionOf(request), *in);
    return TRUE;
}

bool_t device_enable_srq_1_svc(Device_EnableSrqParms *in, Device_Error *out, svc_req *request)
{
    // Taken, but no interrupt channel is offered: a client polls the status byte.
    out->error = g_server->generic(connectionOf(request), in->lid);
    return TRUE;
}

bool_t device_docmd_1_svc(Device_DocmdParms *in, Device_DocmdResp *out, svc_req *request)
{
    QByteArray answer;
    out->error = g_server->docmd(connectionOf(request), in->lid, in->cmd,
                                 QByteArray(in->data_in.data_in_val, static_cast<qsizetype>(in->data_in.data_in_len)),
                                 &answer);
    out->data_out.data_out_len = static_cast<u_int>(answer.size());
    out->data_out.data_out_val = copied(answer);
    return TRUE;
}

bool_t destroy_link_1_svc(Device_Link *in, Device_Error *out, svc_req *request)
{
    out->error = g_server->destroyLink(connectionOf(request), *in);
    return TRUE;
}

bool_t create_intr_chan_1_svc(Device_RemoteFunc *, Device_Error *out, svc_req *)
{
    out->error = kNotSupported;
    return TRUE;
}

bool_t destroy_intr_chan_1_svc(void *, Device_Error *out, svc_req *)
{
    out->error = kChannelNotEstablished;
    return TRUE;
}

int device_core_1_freeresult(SVCXPRT *, xdrproc_t result, caddr_t value)
{
    xdr_free(result, value);
    return TRUE;
}

void device_core_1(svc_req *request, SVCXPRT *transport);

} // extern "C"

// ---- the server

Vxi11Server::Vxi11Server(SimulatedBus &bus, SimBench *bench, SimTechnician *technician)
    : m_bus(bus)
    , m_bench(bench)
    , m_technician(technician)
{
}

Vxi11Server::~Vxi11Server()
{
    if (m_rendezvous)
        svc_unregister(DEVICE_CORE, DEVICE_CORE_VERSION);
    if (m_registered)
        pmap_unset(DEVICE_CORE, DEVICE_CORE_VERSION);
    // The clients' connections go with the server; the RPC library frees each as it finds it closed.
    std::vector<int> connections;
    for (int i = 0; i < svc_max_pollfd; ++i)
        if (svc_pollfd[i].fd >= 0 && svc_pollfd[i].fd != m_listenFd)
            connections.push_back(svc_pollfd[i].fd);
    for (const int fd : connections) {
        ::shutdown(fd, SHUT_RDWR);
        svc_getreq_common(fd);
    }
    if (m_rendezvous)
        svc_destroy(static_cast<SVCXPRT *>(m_rendezvous));
    else if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (g_server == this)
        g_server = nullptr;
}

QString Vxi11Server::versionText()
{
    return QStringLiteral("Osvanti PV simulated bench, VXI-11 LAN/GPIB gateway, version 1.0");
}

bool Vxi11Server::listen(const QString &host, QString *error)
{
    if (g_server && g_server != this) {
        *error = QStringLiteral("this process already serves a VXI-11 gateway");
        return false;
    }
    // The system's rpcbind must run; a gateway registered before and still answering is not displaced.
    QString reason;
    bool unreachable = false;
    const std::optional<unsigned> registered = PortmapperLookup(QStringLiteral("127.0.0.1"), DEVICE_CORE,
                                                                DEVICE_CORE_VERSION, kRegisteredCheckSeconds,
                                                                &reason, &unreachable);
    if (!registered) {
        *error = unreachable ? QStringLiteral("no rpcbind runs on this machine (%1); install and start it "
                                              "(Debian: apt install rpcbind)")
                                   .arg(reason)
                             : QStringLiteral("rpcbind did not answer: %1").arg(reason);
        return false;
    }
    if (*registered != 0) {
        AdapterLink probe;
        QString ignored;
        if (probe.connectTcp(QStringLiteral("127.0.0.1"), static_cast<quint16>(*registered), kRegisteredCheckSeconds,
                             &ignored)) {
            *error = QStringLiteral("another VXI-11 gateway is registered with rpcbind here (TCP port %1)")
                         .arg(*registered);
            return false;
        }
        pmap_unset(DEVICE_CORE, DEVICE_CORE_VERSION);
    }
    if (!listenUnregistered(host, error))
        return false;
    if (!pmap_set(DEVICE_CORE, DEVICE_CORE_VERSION, IPPROTO_TCP, m_port)) {
        *error = QStringLiteral("rpcbind refused to register program 0x0607AF version 1 on port %1").arg(m_port);
        return false;
    }
    m_registered = true;
    return true;
}

bool Vxi11Server::listenUnregistered(const QString &host, QString *error)
{
    if (g_server && g_server != this) {
        *error = QStringLiteral("this process already serves a VXI-11 gateway");
        return false;
    }
    QString reason;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray name = (host.isEmpty() ? QStringLiteral("127.0.0.1") : host).toLocal8Bit();
    const int resolved = ::getaddrinfo(name.constData(), "0", &hints, &found);
    if (resolved != 0) {
        *error = QString::fromLocal8Bit(gai_strerror(resolved));
        return false;
    }
    for (addrinfo *a = found; a && m_listenFd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 8) == 0) {
            m_listenFd = fd;
        } else {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (m_listenFd < 0) {
        *error = reason.isEmpty() ? QStringLiteral("no address to listen on") : reason;
        return false;
    }
    // Requests are bounded, and a client that sends half of one does not hold the others (the
    // library reads its connections without blocking once a bound is set).
    int maxRecord = static_cast<int>(kMaxRecordBytes);
    rpc_control(RPC_SVC_CONNMAXREC_SET, &maxRecord);
    SVCXPRT *rendezvous = svc_vc_create(m_listenFd, 0, 0);
    if (!rendezvous) {
        *error = QStringLiteral("the RPC library could not serve the socket");
        return false;
    }
    m_rendezvous = rendezvous;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&bound), &length);
    m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    g_server = this;
    // Registered with rpcbind by its port (the library's own registration would give the rendezvous's).
    if (!svc_register(rendezvous, DEVICE_CORE, DEVICE_CORE_VERSION, device_core_1, 0)) {
        *error = QStringLiteral("the RPC library could not take the VXI-11 program");
        return false;
    }
    return true;
}

void Vxi11Server::serve(const std::function<bool()> &keepGoing)
{
    std::vector<pollfd> fds;
    while (m_rendezvous && keepGoing()) {
        fds.assign(svc_pollfd, svc_pollfd + svc_max_pollfd);
        const int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), kPollMs);
        if (n > 0)
            svc_getreq_poll(fds.data(), n);
        sweep();
    }
}

QString Vxi11Server::peerOf(int connection)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(connection, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    ::getnameinfo(reinterpret_cast<sockaddr *>(&peer), length, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV);
    return QStringLiteral("%1:%2").arg(QLatin1String(host), QLatin1String(service));
}

void Vxi11Server::touch(int connection)
{
    m_lastCall[connection] = Clock::now();
}

void Vxi11Server::sweep()
{
    std::map<int, QString> live;
    for (int i = 0; i < svc_max_pollfd; ++i)
        if (svc_pollfd[i].fd >= 0 && svc_pollfd[i].fd != m_listenFd)
            live[svc_pollfd[i].fd] = peerOf(svc_pollfd[i].fd);
    // A client that went (its socket closed, or another client's now) has its links and locks freed.
    std::vector<long> gone;
    for (const auto &[lid, link] : m_links) {
        const auto found = live.find(link.connection);
        if (found == live.end() || found->second != link.peer)
            gone.push_back(lid);
    }
    for (const long lid : gone)
        dropLink(lid);
    for (auto it = m_lastCall.begin(); it != m_lastCall.end();)
        it = live.count(it->first) ? std::next(it) : m_lastCall.erase(it);
    for (const auto &entry : live)
        m_lastCall.try_emplace(entry.first, Clock::now());
    // Too many connections: the longest idle makes way when it has idled past the limit, else the newest goes.
    while (live.size() > static_cast<size_t>(kMaxConnections)) {
        auto idlest = m_lastCall.begin();
        auto newest = m_lastCall.begin();
        for (auto it = m_lastCall.begin(); it != m_lastCall.end(); ++it) {
            if (it->second < idlest->second)
                idlest = it;
            if (it->second > newest->second)
                newest = it;
        }
        const bool idle = Clock::now() - idlest->second >= std::chrono::duration<double>(m_idleLimit);
        const int victim = idle ? idlest->first : newest->first;
        closeConnection(victim);
        live.erase(victim);
    }
}

void Vxi11Server::closeConnection(int connection)
{
    std::vector<long> links;
    for (const auto &[lid, link] : m_links)
        if (link.connection == connection)
            links.push_back(lid);
    for (const long lid : links)
        dropLink(lid);
    m_lastCall.erase(connection);
    // The RPC library sees the end of the connection at its next look and frees it.
    ::shutdown(connection, SHUT_RDWR);
}

void Vxi11Server::dropLink(long lid)
{
    const auto found = m_links.find(lid);
    if (found == m_links.end())
        return;
    for (auto it = m_locks.begin(); it != m_locks.end();)
        it = it->second == lid ? m_locks.erase(it) : std::next(it);
    if (found->second.handle > 0)
        m_freeHandles.push_back(found->second.handle);
    m_links.erase(found);
}

Vxi11Server::Link *Vxi11Server::linkOf(int connection, long lid)
{
    touch(connection);
    const auto found = m_links.find(lid);
    if (found == m_links.end() || found->second.connection != connection)
        return nullptr;
    return &found->second;
}

long Vxi11Server::lockFor(long lid, const Link &link)
{
    const auto held = m_locks.find(link.name);
    if (held == m_locks.end() || held->second == lid)
        return kNoError;
    // The holder's client has idled past the limit: its connection makes way.
    const auto holder = m_links.find(held->second);
    if (holder != m_links.end()) {
        const auto last = m_lastCall.find(holder->second.connection);
        if (last != m_lastCall.end()
            && Clock::now() - last->second >= std::chrono::duration<double>(m_idleLimit)) {
            closeConnection(holder->second.connection);
            return kNoError;
        }
    }
    return kLocked;
}

void Vxi11Server::setTimeout(Link &link, unsigned long timeoutMs)
{
    m_bus.ibtmo(link.handle, ServedTimeoutCode(static_cast<double>(timeoutMs)));
}

// ---- the calls

long Vxi11Server::createLink(int connection, const QByteArray &device, bool lockDevice, long *lid)
{
    touch(connection);
    *lid = 0;
    Link link;
    link.connection = connection;
    link.peer = peerOf(connection);
    static const QRegularExpression named(QStringLiteral("^gpib0(?:,(\\d+)(?:,(\\d+))?)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = named.match(QString::fromLatin1(device).trimmed());
    if (device == kBenchLink) {
        link.pad = -2;
        link.name = kBenchLink;
    } else if (!m.hasMatch()) {
        return kNotAccessible;
    } else if (m.captured(1).isEmpty()) {
        link.pad = -1;
        link.name = "gpib0";
    } else {
        const int pad = m.captured(1).toInt();
        if (pad < 0 || pad > kMaxPad || !m_bus.deviceAt(pad))
            return kNotAccessible;
        link.pad = pad;
        link.name = "gpib0," + QByteArray::number(pad);
    }
    const long count = std::count_if(m_links.begin(), m_links.end(),
                                     [connection](const auto &entry) { return entry.second.connection == connection; });
    if (count >= kMaxLinks)
        return kOutOfResources;
    const long id = m_nextLink++;
    if (lockDevice && lockFor(id, link) != kNoError)
        return kLocked;
    if (link.pad >= 0) {
        if (!m_freeHandles.empty()) {
            link.handle = m_freeHandles.back();
            m_freeHandles.pop_back();
            m_bus.ibpad(link.handle, link.pad);
        } else {
            link.handle = m_bus.ibdev(0, link.pad, 0, Gpib::T3s, 1, 0);
        }
        if (link.handle <= 0)
            return kOutOfResources;
    }
    if (lockDevice)
        m_locks[link.name] = id;
    m_links.emplace(id, std::move(link));
    *lid = id;
    return kNoError;
}

long Vxi11Server::destroyLink(int connection, long lid)
{
    if (!linkOf(connection, lid))
        return kInvalidLink;
    dropLink(lid);
    return kNoError;
}

long Vxi11Server::write(int connection, long lid, const QByteArray &data, bool end, unsigned long timeoutMs,
                        unsigned long *taken)
{
    *taken = 0;
    Link *link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    if (const long locked = lockFor(lid, *link))
        return locked;
    if (link->pad == -1)
        return kNotSupported;
    if (link->writing.size() + data.size() > kMaxMessageBytes)
        return kOutOfResources;
    link->writing += data;
    *taken = static_cast<unsigned long>(data.size());
    if (!end)
        return kNoError;
    const QByteArray message = std::exchange(link->writing, QByteArray());
    // A new message: what was left of the last reply is no longer wanted.
    link->pending.clear();
    link->pendingEnd = false;
    if (link->pad == -2) {
        link->pending = benchLine(message.trimmed()) + '\n';
        link->pendingEnd = true;
        return kNoError;
    }
    setTimeout(*link, timeoutMs);
    const int status = m_bus.ibwrt(link->handle, message.constData(), static_cast<long>(message.size()));
    if (status & Gpib::ERR) {
        *taken = 0;
        return (status & Gpib::TIMO) ? kIoTimeout : kIoError;
    }
    return kNoError;
}

long Vxi11Server::read(int connection, long lid, unsigned long count, unsigned long timeoutMs, bool useTermChar,
                       char termChar, QByteArray *data, long *reason)
{
    *reason = 0;
    Link *link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    if (const long locked = lockFor(lid, *link))
        return locked;
    if (link->pad == -1)
        return kNotSupported;
    if (count == 0)
        return kParameterError;
    if (link->pending.isEmpty() && link->pad >= 0) {
        // The device's reply, to its end (or what came before it stopped), kept for the pieces asked for.
        setTimeout(*link, timeoutMs);
        char piece[kReadPiece];
        bool timedOut = false;
        while (link->pending.size() < kMaxReplyBytes) {
            const int status = m_bus.ibrd(link->handle, piece, kReadPiece);
            link->pending.append(piece, static_cast<qsizetype>(m_bus.ThreadIbcntl()));
            if (status & Gpib::ERR) {
                timedOut = (status & Gpib::TIMO) != 0;
                break;
            }
            if (status & Gpib::END) {
                link->pendingEnd = true;
                break;
            }
        }
        if (link->pending.isEmpty())
            return timedOut ? kIoTimeout : kIoError;
    }
    if (link->pending.isEmpty())
        return kIoTimeout;
    qsizetype n = std::min<qsizetype>(link->pending.size(), static_cast<qsizetype>(std::min<unsigned long>(count, kMaxReplyBytes)));
    if (useTermChar) {
        const qsizetype at = link->pending.indexOf(termChar);
        if (at >= 0 && at < n) {
            n = at + 1;
            *reason |= kReasonChar;
        }
    }
    *data = link->pending.left(n);
    link->pending.remove(0, n);
    if (static_cast<unsigned long>(n) == count)
        *reason |= kReasonRequestCount;
    if (link->pending.isEmpty()) {
        if (link->pendingEnd)
            *reason |= kReasonEnd;
        link->pendingEnd = false;
        link->pending.squeeze();
    }
    return kNoError;
}

long Vxi11Server::readStatus(int connection, long lid, unsigned long timeoutMs, unsigned char *status)
{
    *status = 0;
    Link *link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    if (const long locked = lockFor(lid, *link))
        return locked;
    if (link->pad < 0)
        return kNotSupported;
    setTimeout(*link, timeoutMs);
    char value = 0;
    if (m_bus.ibrsp(link->handle, &value) & Gpib::ERR)
        return kIoTimeout;
    *status = static_cast<unsigned char>(value);
    return kNoError;
}

long Vxi11Server::clear(int connection, long lid)
{
    Link *link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    if (const long locked = lockFor(lid, *link))
        return locked;
    link->pending.clear();
    link->pendingEnd = false;
    link->writing.clear();
    if (link->pad == -1) {
        // On the interface: every device is cleared (DCL).
        for (int pad = 0; pad <= kMaxPad; ++pad)
            if (m_bus.deviceAt(pad))
                m_bus.DevClear(0, pad);
    } else if (link->pad >= 0) {
        m_bus.ibclr(link->handle);
    }
    return kNoError;
}

long Vxi11Server::local(int connection, long lid)
{
    Link *link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    if (const long locked = lockFor(lid, *link))
        return locked;
    if (link->pad >= 0)
        m_bus.ibloc(link->handle);
    return kNoError;
}

long Vxi11Server::generic(int connection, long lid)
{
    Link *link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    return lockFor(lid, *link);
}

long Vxi11Server::lock(int connection, long lid)
{
    Link *link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    // One thread serves every client: a lock held elsewhere is refused at once rather than waited for.
    if (const long locked = lockFor(lid, *link))
        return locked;
    m_locks[link->name] = lid;
    return kNoError;
}

long Vxi11Server::unlock(int connection, long lid)
{
    Link *link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    const auto held = m_locks.find(link->name);
    if (held == m_locks.end() || held->second != lid)
        return kNoLockHeld;
    m_locks.erase(held);
    return kNoError;
}

long Vxi11Server::docmd(int connection, long lid, long command, const QByteArray &in, QByteArray *out)
{
    Link *link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    if (link->pad != -1)
        return kNotSupported;
    if (const long locked = lockFor(lid, *link))
        return locked;
    // The argument, a 16-bit value in network order.
    const int value = in.size() >= 2 ? (static_cast<unsigned char>(in[0]) << 8 | static_cast<unsigned char>(in[1])) : 0;
    auto answer = [out](int v) {
        out->append(static_cast<char>((v >> 8) & 0xFF));
        out->append(static_cast<char>(v & 0xFF));
    };
    switch (command) {
    case kDocmdInterfaceClear:
        m_bus.SendIFC(0);
        return kNoError;
    case kDocmdRemoteEnable:
        if (in.size() < 2)
            return kParameterError;
        m_bus.ibsre(0, value);
        answer(value);
        return kNoError;
    case kDocmdBusAddress:
        answer(0);
        return kNoError;
    case kDocmdBusStatus: {
        // 1 REN, 2 SRQ, 3 NDAC, 4 system controller, 5 controller in charge, 6 talker, 7 listener, 8 address.
        int status = 0;
        if (value == 1 || value == 4 || value == 5) {
            status = 1;
        } else if (value == 2) {
            for (int pad = 0; pad <= kMaxPad && !status; ++pad)
                if (SimDevice *device = m_bus.deviceAt(pad))
                    status = device->requestingService() ? 1 : 0;
        } else if (value < 1 || value > 8) {
            return kParameterError;
        }
        answer(status);
        return kNoError;
    }
    default:
        return kNotSupported;
    }
}

QByteArray Vxi11Server::benchLine(const QByteArray &line)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    const QByteArray name = words.value(0);
    if (name == "sim_version")
        return versionText().toLatin1();
    if (name == "sim_operator" && m_technician) {
        // Both percent-encoded; a lone "-" is an empty text.
        auto decoded = [](const QByteArray &word) {
            return word == "-" ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(word));
        };
        return m_technician->perform(decoded(words.value(2)), decoded(words.value(1))) ? "1" : "0";
    }
    if (name == "sim_triggered" && m_bench && m_bench->scope())
        return m_bench->scope()->triggered() ? "1" : "0";
    return "Unrecognized command";
}
