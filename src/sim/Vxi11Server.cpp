/*
 * Runs the simulated bench as a VXI-11 gateway: it listens on a core and an abort port, gives each
 * accepted connection a thread, and carries out the calls those threads bring on the simulated
 * bus. serve's loop accepts, joins ended threads and sends service requests, while the calls run
 * on the connection threads. m_mutex guards links, locks, connections and the write counters;
 * m_busMutex guards the bus and its devices. Where both are held, m_mutex is taken first, and
 * waits that take real time hold no bus lock. Stopping means setting m_stopping, waking the
 * waiters and then joining the threads.
 */
#include "sim/Vxi11Server.h"

#include "bus/AdapterLink.h"
#include "bus/GpibConstants.h"
#include "bus/Portmapper.h"
#include "core/ScaledClock.h"
#include "core/VirtualClock.h"
#include "sim/SimBench.h"
#include "sim/SimDevice.h"
#include "sim/SimTechnician.h"
#include "sim/SimulatedBus.h"
#include "sim/TdsScope.h"
#include "sim/Vxi11Connection.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/rpc.h>
// After rpc.h, which it needs.
#include <rpc/pmap_clnt.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vxi11.h>

namespace {

constexpr int kMaxPad = 30;
// The most bytes one reply keeps for its client, and one message taken from it.
constexpr qsizetype kMaxReplyBytes = 16 * 1024 * 1024;
constexpr qsizetype kMaxMessageBytes = 16 * 1024 * 1024;
// The piece size of one bus read; a longer reply is gathered over several.
constexpr int kReadPiece = 4096;
// How often the gateway looks for new connections, ended ones and service requests.
constexpr int kLookMs = 20;
constexpr double kRegisteredCheckSeconds = 2.0;
constexpr double kInterruptSeconds = 2.0;
// A device name of the gateway's own that reaches benchLine instead of an instrument.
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
constexpr long kChannelAlreadyEstablished = 29;
constexpr long kAborted = 23;
constexpr long kReasonRequestCount = 1;
constexpr long kReasonChar = 2;
constexpr long kReasonEnd = 4;
constexpr long kFlagWaitLock = 0x01;
constexpr long kFlagEnd = 0x08;
constexpr long kFlagTermChar = 0x80;

using Steady = std::chrono::steady_clock;

// Real time, used for lock waits. I/O timeouts are counted on the bench's clock instead, in
// takeReply.
Steady::time_point afterMs(unsigned long milliseconds)
{
    return Steady::now() + std::chrono::milliseconds(milliseconds);
}

// The numeric address of the other end, so that connecting back later needs no name lookup. Empty
// when the socket has no peer any more.
QString peerHostOf(int fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    char host[NI_MAXHOST] = {};
    ::getnameinfo(reinterpret_cast<sockaddr *>(&peer), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    return QString::fromLatin1(host);
}

} // namespace

// The state of one client link. writing, pending and pendingEnd need no mutex: linkOf hands a link
// only to calls of the connection that made it, and these run one after another on that
// connection's thread. aborted is atomic because the abort channel sets it from another thread.
struct Vxi11Server::Link
{
    int connection = -1;
    QByteArray name;    // "gpib0,5": what its lock is kept by
    int pad = -1;       // -1: the interface link; -2: the bench link
    int handle = 0;     // the simulated bus's device handle
    QByteArray writing; // a message whose last piece (END) has not come
    QByteArray pending; // the rest of a reply not yet read
    bool pendingEnd = false;
    mutable std::atomic<bool> aborted{false};
    bool srqEnabled = false; // these three under the gateway's mutex
    bool srqShown = false;
    QByteArray srqHandle;
};

// One accepted socket and its thread. It is held by shared_ptr, so a caller that found it under
// m_mutex may go on using it after reap has taken it out of the map.
struct Vxi11Server::Connection
{
    int id = 0;
    QString peerHost;
    std::thread thread;
    // Set as the thread's last act; reap joins a thread so marked without a long wait.
    std::atomic<bool> done{false};
    std::mutex interruptMutex; // the interrupt channel back to the client, and its calls' numbers
    std::unique_ptr<AdapterLink> interrupts;
    unsigned nextCall = 1;
};

Vxi11Server::Vxi11Server(SimulatedBus &bus, SimBench *bench, SimTechnician *technician)
    : m_bus(bus)
    , m_bench(bench)
    , m_technician(technician)
{
    // A wait on the bench's clock: simulated time passes at once, a faster clock waits its share.
    m_virtualClock = dynamic_cast<VirtualClock *>(&bus.clock()) != nullptr;
    // With a scaled clock of factor 10, a wait of 2 simulated seconds takes 0.2 real ones in
    // pause.
    if (const auto *scaled = dynamic_cast<const ScaledClock *>(&bus.clock()))
        m_clockRate = scaled->factor();
}

// The threads are joined before the sockets close and the members go, since they use this object
// until they end.
Vxi11Server::~Vxi11Server()
{
    m_stopping = true;
    wakeAll();
    reap(true);
    // Only a registration made by this object is removed, so another gateway's entry is left
    // standing.
    if (m_registered)
        pmap_unset(DEVICE_CORE, DEVICE_CORE_VERSION);
    for (const int fd : {m_listenFd, m_abortFd})
        if (fd >= 0)
            ::close(fd);
}

QString Vxi11Server::versionText()
{
    return QStringLiteral("Osvanti PV simulated bench, VXI-11 LAN/GPIB gateway, version 1.0");
}

// ---- listening and serving

bool Vxi11Server::listen(const QString &host, QString *error)
{
    if (m_listenFd >= 0) {
        *error = QStringLiteral("the gateway already listens");
        return false;
    }
    // The stale entry must go first, since pmap_set refuses a program and version that are still
    // mapped to another port.
    if (!displaceStale(error) || !listenUnregistered(host, error))
        return false;
    // Registered by its port (a stale entry of a gateway that ended without unregistering was removed).
    if (!pmap_set(DEVICE_CORE, DEVICE_CORE_VERSION, IPPROTO_TCP, m_port)) {
        *error = QStringLiteral("rpcbind refused to register program 0x0607AF version 1 on port %1").arg(m_port);
        return false;
    }
    m_registered = true;
    return true;
}

bool Vxi11Server::listenUnregistered(const QString &host, QString *error)
{
    if (m_listenFd >= 0) {
        *error = QStringLiteral("the gateway already listens");
        return false;
    }
    return listenOn(host, &m_listenFd, &m_port, error) && listenOn(host, &m_abortFd, &m_abortPort, error);
}

// Asks the local rpcbind which port the core program has. Port 0 means none is registered. For
// another port a TCP connect decides: if it succeeds, a living gateway owns the entry and this one
// gives up; if it fails, the entry is removed.
bool Vxi11Server::displaceStale(QString *error)
{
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
    return true;
}

// Tries the resolved addresses in turn and keeps the first that can be bound and listened on.
// *listenFd must be negative on entry, as the loop runs only while it is.
bool Vxi11Server::listenOn(const QString &host, int *listenFd, quint16 *port, QString *error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray name = (host.isEmpty() ? QStringLiteral("127.0.0.1") : host).toLocal8Bit();
    // Port 0 lets the system choose a free port; getsockname below finds out which it was.
    const int resolved = ::getaddrinfo(name.constData(), "0", &hints, &found);
    if (resolved != 0) {
        *error = QString::fromLocal8Bit(gai_strerror(resolved));
        return false;
    }
    QString reason;
    for (addrinfo *a = found; a && *listenFd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 64) == 0) {
            *listenFd = fd;
        } else {
            // errno is read before close, which could overwrite it.
            reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (*listenFd < 0) {
        *error = reason.isEmpty() ? QStringLiteral("no address to listen on") : reason;
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(*listenFd, reinterpret_cast<sockaddr *>(&bound), &length);
    *port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    return true;
}

void Vxi11Server::serve(const std::function<bool()> &keepGoing)
{
    // Cleared so that serve can be run again after an earlier run has ended.
    m_stopping = false;
    while (m_listenFd >= 0 && keepGoing()) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_abortFd, POLLIN, 0}};
        // The timeout bounds how late a service request, an ended connection or a changed
        // keepGoing is noticed when no client connects.
        if (::poll(fds, 2, kLookMs) > 0) {
            if (fds[0].revents & POLLIN)
                accept(m_listenFd, false);
            if (fds[1].revents & POLLIN)
                accept(m_abortFd, true);
        }
        reap(false);
        deliverServiceRequests();
    }
    m_stopping = true;
    wakeAll();
    reap(true);
}

// m_stopping is set before this is called. Taking the mutex makes sure a waiter that has just
// tested its condition is really asleep before the notification, so it cannot miss it.
void Vxi11Server::wakeAll()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lockChanged.notify_all();
    for (auto &wake : m_wake)
        wake.notify_all();
}

// Pads 0 to 30 have a slot each. The interface and bench links, with negative pads, share slot 31,
// which lets abort and dropLink notify without a special case.
size_t Vxi11Server::slotOf(int pad)
{
    return pad >= 0 && pad <= kMaxPad ? static_cast<size_t>(pad) : 31;
}

void Vxi11Server::accept(int listenFd, bool abortChannel)
{
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    // Connections that have ended but are not yet reaped still count here. One over the limit is
    // accepted and closed at once, so the client sees an end instead of waiting in the backlog.
    if (m_connections.size() >= static_cast<size_t>(kMaxConnections)) {
        ::close(fd);
        return;
    }
    auto connection = std::make_shared<Connection>();
    connection->id = m_nextConnection++;
    connection->peerHost = peerHostOf(fd);
    // Started while m_mutex is held: the new thread's first call that looks up its connection has
    // to wait until the entry is in the map below.
    connection->thread = std::thread([this, connection, fd, abortChannel] {
        serveConnection(connection, fd, abortChannel);
    });
    m_connections.emplace(connection->id, connection);
}

void Vxi11Server::serveConnection(const std::shared_ptr<Connection> &connection, int fd, bool abortChannel)
{
    Vxi11Connection(*this, connection->id, fd, abortChannel).run([this] { return !m_stopping.load(); });
    // The links and their locks go before done is set, so other clients waiting for a lock are let
    // in without waiting for the reaping.
    connectionGone(connection->id);
    connection->done = true;
}

// Takes ended connections, or the whole map, out under the mutex and joins them after releasing
// it. Joining with the mutex held would deadlock, because an ending thread needs it in
// connectionGone. With all set, m_stopping must already be true, or the join waits for the client
// to leave.
void Vxi11Server::reap(bool all)
{
    std::vector<std::shared_ptr<Connection>> ended;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (all || it->second->done) {
                ended.push_back(it->second);
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto &connection : ended)
        if (connection->thread.joinable())
            connection->thread.join();
}

void Vxi11Server::connectionGone(int connection)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // The ids are gathered first, because dropLink erases from m_links and would invalidate the
    // loop's iterator.
    std::vector<long> links;
    for (const auto &[lid, link] : m_links)
        if (link->connection == connection)
            links.push_back(lid);
    for (const long lid : links)
        dropLink(lid);
}

// ---- service requests over the interrupt channel

void Vxi11Server::deliverServiceRequests()
{
    struct Due
    {
        std::shared_ptr<Connection> connection;
        QByteArray handle;
    };
    // Collected under both locks and sent after they are released, since one send may take up to
    // kInterruptSeconds and would hold up the calls of the other clients.
    std::vector<Due> due;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::lock_guard<std::mutex> bus(m_busMutex);
        for (auto &[lid, link] : m_links) {
            if (!link->srqEnabled || link->pad < 0)
                continue;
            SimDevice *device = m_bus.deviceAt(link->pad);
            const bool asking = device && device->requestingService();
            // One call as the request begins; the next when it has been served and comes again.
            if (asking && !link->srqShown) {
                const auto found = m_connections.find(link->connection);
                if (found != m_connections.end())
                    due.push_back({found->second, link->srqHandle});
            }
            // Remembers the state for the next look. A device found asking in looks 2, 3 and 5 but
            // not in 4 leads to calls at looks 2 and 5.
            link->srqShown = asking;
        }
    }
    for (const Due &d : due)
        sendServiceRequest(*d.connection, d.handle);
}

// False when the client has no open interrupt channel or the record could not be written.
// interruptMutex keeps the channel from being replaced or destroyed during the send.
bool Vxi11Server::sendServiceRequest(Connection &connection, const QByteArray &handle)
{
    std::lock_guard<std::mutex> guard(connection.interruptMutex);
    if (!connection.interrupts || !connection.interrupts->isOpen())
        return false;
    // The XDR structure wants a writable pointer, so it gets one into a local copy that lives
    // until the record is built.
    QByteArray copy = handle;
    Device_SrqParms parms{};
    parms.handle.handle_len = static_cast<u_int>(copy.size());
    parms.handle.handle_val = copy.data();
    const QByteArray record = Vxi11Connection::callRecord(
        connection.nextCall++, DEVICE_INTR, DEVICE_INTR_VERSION, device_intr_srq,
        reinterpret_cast<Vxi11Connection::XdrCoder>(xdr_Device_SrqParms), &parms);
    // The call is one way: whatever the client answers is read and let go.
    QByteArray answers;
    // Reads with no waiting until nothing is pending, so unread answers do not pile up in the
    // socket.
    while (connection.interrupts->hasPending() && connection.interrupts->readSome(&answers, AdapterLink::after(0.0)))
        answers.clear();
    return connection.interrupts->writeAll(record, AdapterLink::after(kInterruptSeconds));
}

// Connects back to the client on the port it names. m_mutex is released before the connect, which
// may take up to kInterruptSeconds; the shared pointer keeps the connection alive meanwhile. A
// channel that has closed is replaced, an open one is refused as already established.
long Vxi11Server::createInterruptChannel(int connection, unsigned long port, bool tcp)
{
    std::shared_ptr<Connection> found;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_connections.find(connection);
        if (it == m_connections.end())
            return kChannelNotEstablished;
        found = it->second;
    }
    if (!tcp)
        return kNotSupported;
    if (port == 0 || port > 65535)
        return kParameterError;
    std::lock_guard<std::mutex> guard(found->interruptMutex);
    if (found->interrupts && found->interrupts->isOpen())
        return kChannelAlreadyEstablished;
    // Only ever back to the client's own host, whatever address it names: the gateway connects to no
    // third party on a client's word.
    auto link = std::make_unique<AdapterLink>();
    QString error;
    if (!link->connectTcp(found->peerHost, static_cast<quint16>(port), kInterruptSeconds, &error))
        return kChannelNotEstablished;
    found->interrupts = std::move(link);
    return kNoError;
}

long Vxi11Server::destroyInterruptChannel(int connection)
{
    std::shared_ptr<Connection> found;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_connections.find(connection);
        if (it != m_connections.end())
            found = it->second;
    }
    if (!found)
        return kChannelNotEstablished;
    std::lock_guard<std::mutex> guard(found->interruptMutex);
    if (!found->interrupts)
        return kChannelNotEstablished;
    found->interrupts.reset();
    return kNoError;
}

long Vxi11Server::enableSrq(int connection, long lid, bool enable, const QByteArray &handle)
{
    const LinkPtr link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    // The protocol's handle holds at most 40 bytes.
    if (handle.size() > 40)
        return kParameterError;
    std::lock_guard<std::mutex> guard(m_mutex);
    link->srqEnabled = enable;
    link->srqHandle = handle;
    // Forgetting what was shown makes a request that already stands count as new, so enabling late
    // still brings a call at the next look.
    link->srqShown = false;
    return kNoError;
}

// ---- links and locks

Vxi11Server::LinkPtr Vxi11Server::linkOf(int connection, long lid)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto found = m_links.find(lid);
    // A link of another connection is reported as unknown, so one client cannot use another's link
    // by guessing its id.
    if (found == m_links.end() || found->second->connection != connection)
        return nullptr;
    return found->second;
}

// Needs m_mutex held. Locks are kept by name, so links made as "gpib0,5" and as the "inst" name of
// the same device compete for one lock. The holder itself finds the lock free.
bool Vxi11Server::lockFree(long lid, const Link &link) const
{
    const auto held = m_locks.find(link.name);
    return held == m_locks.end() || held->second == lid;
}

// The common start of a call: find the link, then wait for access to its device. Returns 0 when
// the call may go on, with *link set.
long Vxi11Server::reach(int connection, long lid, const Access &access, LinkPtr *link)
{
    *link = linkOf(connection, lid);
    if (!*link)
        return kInvalidLink;
    return awaitAccess(lid, **link, access);
}

// Succeeds when no other link holds the lock, waiting for it if the flags say so. With take set
// the lock is also recorded, under the same hold of the mutex as the test, so two waiters cannot
// both get it. A link that already holds the lock succeeds at once.
long Vxi11Server::awaitAccess(long lid, const Link &link, const Access &access, bool take)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    if (!lockFree(lid, link)) {
        if (!(access.flags & kFlagWaitLock) || access.lockTimeoutMs == 0)
            return kLocked;
        // An abort that came before this wait must not end it, so the mark is cleared first.
        link.aborted = false;
        const bool free = m_lockChanged.wait_until(guard, afterMs(access.lockTimeoutMs), [&] {
            return lockFree(lid, link) || link.aborted || m_stopping;
        });
        // Tested before the timeout result, since the wait also returns true for an abort or a
        // stop, when the lock may still be held.
        if (link.aborted || m_stopping)
            return kAborted;
        if (!free)
            return kLocked;
    }
    if (take) {
        // The link may have been dropped during the wait; a lock recorded for an id that is gone
        // would have no holder to release it.
        if (!m_links.count(lid))
            return kInvalidLink;
        m_locks[link.name] = lid;
    }
    return kNoError;
}

// Needs m_mutex held. Releases the link's locks, returns its bus handle for reuse and wakes the
// waiters, so a client queued for the lock can go on. An unknown id is ignored.
void Vxi11Server::dropLink(long lid)
{
    const auto found = m_links.find(lid);
    if (found == m_links.end())
        return;
    for (auto it = m_locks.begin(); it != m_locks.end();)
        it = it->second == lid ? m_locks.erase(it) : std::next(it);
    if (found->second->handle > 0)
        m_freeHandles.push_back(found->second->handle);
    found->second->aborted = true;
    m_wake[slotOf(found->second->pad)].notify_all();
    m_links.erase(found);
    m_lockChanged.notify_all();
}

// The index counts occupied pads upwards from 0. With devices at 3, 7 and 12, index 1 passes 3 and
// gives 7; index 3 finds none and gives -1. index-- runs only for occupied pads, because && stops
// before it at the others.
int Vxi11Server::deviceByOrder(int index) const
{
    for (int pad = 0; pad <= kMaxPad; ++pad)
        if (m_bus.deviceAt(pad) && index-- == 0)
            return pad;
    return -1;
}

// Makes a link from a name such as "gpib0" for the interface, "gpib0,5" for pad 5 or "inst1" for
// the second device in pad order; case does not matter for these. A lock asked for is taken last,
// and if that fails the link is removed again.
long Vxi11Server::createLink(int connection, const QByteArray &device, bool lockDevice, unsigned long lockTimeoutMs,
                             long *lid)
{
    *lid = 0;
    auto link = std::make_shared<Link>();
    link->connection = connection;
    static const QRegularExpression named(QStringLiteral("^(?:gpib0(?:,(\\d+)(?:,(\\d+))?)?|inst(\\d+))$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = named.match(QString::fromLatin1(device).trimmed());
    std::unique_lock<std::mutex> guard(m_mutex);
    std::unique_lock<std::mutex> bus(m_busMutex);
    if (device == kBenchLink) {
        link->pad = -2;
        link->name = kBenchLink;
    } else if (!m.hasMatch()) {
        return kNotAccessible;
    } else if (m.captured(1).isEmpty() && m.captured(3).isEmpty()) {
        link->pad = -1;
        link->name = "gpib0";
    } else {
        const int pad = m.captured(3).isEmpty() ? m.captured(1).toInt() : deviceByOrder(m.captured(3).toInt());
        if (pad < 0 || pad > kMaxPad || !m_bus.deviceAt(pad))
            return kNotAccessible;
        link->pad = pad;
        // The name is rebuilt from the pad, so different spellings of one device end with the same
        // lock name.
        link->name = "gpib0," + QByteArray::number(pad);
    }
    const long count = std::count_if(m_links.begin(), m_links.end(),
                                     [connection](const auto &entry) { return entry.second->connection == connection; });
    // Checked before a bus handle is taken, so a refused link has none to give back.
    if (count >= kMaxLinks)
        return kOutOfResources;
    if (link->pad >= 0) {
        // A handle left by a dropped link is pointed at the new pad before a new one is opened,
        // which keeps the number of open bus handles from growing with each create and destroy.
        if (!m_freeHandles.empty()) {
            link->handle = m_freeHandles.back();
            m_freeHandles.pop_back();
            m_bus.ibpad(link->handle, link->pad);
        } else {
            link->handle = m_bus.ibdev(0, link->pad, 0, Gpib::T3s, 1, 0);
        }
        if (link->handle <= 0)
            return kOutOfResources;
        // The gateway keeps the time of every wait itself: the bus's own never ends one first.
        m_bus.ibtmo(link->handle, Gpib::MaxTimeoutCode);
    }
    bus.unlock();
    // Ids count upwards and are not handed out again, so an old id does not come to mean a newer
    // link.
    const long id = m_nextLink++;
    m_links.emplace(id, link);
    // lock and destroyLink take m_mutex themselves, and it is not recursive: holding it here would
    // deadlock.
    guard.unlock();
    if (lockDevice) {
        const long locked = lock(connection, id, {kFlagWaitLock, lockTimeoutMs, 0});
        if (locked != kNoError) {
            destroyLink(connection, id);
            return locked;
        }
    }
    *lid = id;
    return kNoError;
}

long Vxi11Server::destroyLink(int connection, long lid)
{
    if (!linkOf(connection, lid))
        return kInvalidLink;
    std::lock_guard<std::mutex> guard(m_mutex);
    dropLink(lid);
    return kNoError;
}

long Vxi11Server::lock(int connection, long lid, const Access &access)
{
    const LinkPtr link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    // A lock by the link that already holds it succeeds and changes nothing; one unlock then
    // releases it.
    return awaitAccess(lid, *link, access, true);
}

long Vxi11Server::unlock(int connection, long lid)
{
    const LinkPtr link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto held = m_locks.find(link->name);
    // A lock held by another link gives the same error as no lock at all.
    if (held == m_locks.end() || held->second != lid)
        return kNoLockHeld;
    m_locks.erase(held);
    m_lockChanged.notify_all();
    return kNoError;
}

// Marks the link and wakes both kinds of wait, for a lock and for a reply. Whichever its call is
// in then returns kAborted. It runs on the abort channel's thread while the core thread sits in
// the wait, so it must not need the bus lock.
long Vxi11Server::abort(long lid)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto found = m_links.find(lid);
    if (found == m_links.end())
        return kInvalidLink;
    found->second->aborted = true;
    m_wake[slotOf(found->second->pad)].notify_all();
    m_lockChanged.notify_all();
    return kNoError;
}

// ---- writing and reading

long Vxi11Server::write(int connection, long lid, const Access &access, const QByteArray &data, unsigned long *taken)
{
    *taken = 0;
    LinkPtr link;
    if (const long refused = reach(connection, lid, access, &link))
        return refused;
    if (link->pad == -1)
        return kNotSupported;
    // Measured over the whole message, so many small pieces cannot pass the limit. The refused
    // piece is not added.
    if (link->writing.size() + data.size() > kMaxMessageBytes)
        return kOutOfResources;
    link->writing += data;
    *taken = static_cast<unsigned long>(data.size());
    if (!(access.flags & kFlagEnd))
        return kNoError;
    // exchange leaves the link's buffer empty, so the next message starts afresh even if the bus
    // write fails.
    const QByteArray message = std::exchange(link->writing, QByteArray());
    // A new message: what was left of the last reply is no longer wanted.
    link->pending.clear();
    link->pendingEnd = false;
    int status = 0;
    {
        std::lock_guard<std::mutex> bus(m_busMutex);
        if (link->pad == -2) {
            // The bench link answers at once: its reply is placed in pending, and the next read
            // finds it there without touching the bus.
            link->pending = benchLine(message.trimmed()) + '\n';
            link->pendingEnd = true;
            return kNoError;
        }
        status = m_bus.ibwrt(link->handle, message.constData(), static_cast<long>(message.size()));
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Counted after the bus write and before the notification. A reader that noted the old
        // count then sees the change and looks at the device again, even if the write came before
        // it went to sleep.
        ++m_writes[slotOf(link->pad)];
    }
    m_wake[slotOf(link->pad)].notify_all();
    if (status & Gpib::ERR) {
        *taken = 0;
        return kIoError;
    }
    return kNoError;
}

// Serves from what is left of the last reply, and fetches a new one from the device only when
// nothing is left. With "1.25\n" ready, a count of 3 gives "1.2" and reason 1, and the next read
// of 3 gives "5\n" and reason 4. Reasons are bits and can combine: a count of 5 with newline as
// the term character gives 1 + 2 + 4 = 7.
long Vxi11Server::read(int connection, long lid, const Access &access, unsigned long count, char termChar,
                       QByteArray *data, long *reason)
{
    *reason = 0;
    const LinkPtr link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    // Cleared before anything waits, so an abort meant for an earlier call does not end this one,
    // while one that comes from here on does.
    link->aborted = false;
    if (const long refused = awaitAccess(lid, *link, access))
        return refused;
    if (link->pad == -1)
        return kNotSupported;
    if (count == 0)
        return kParameterError;
    if (link->pending.isEmpty() && link->pad >= 0)
        if (const long failed = takeReply(*link, access.ioTimeoutMs))
            return failed;
    // Reached with nothing for a bench link that was sent no line, and for a device whose reply
    // had no bytes.
    if (link->pending.isEmpty())
        return kIoTimeout;
    qsizetype n = std::min<qsizetype>(link->pending.size(),
                                      static_cast<qsizetype>(std::min<unsigned long>(count, kMaxReplyBytes)));
    if (access.flags & kFlagTermChar) {
        const qsizetype at = link->pending.indexOf(termChar);
        // A term character beyond the requested count is left for a later read.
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
        // END is told only with the last byte. A reply cut at kMaxReplyBytes has pendingEnd false,
        // so the client reads on and the next read fetches more.
        if (link->pendingEnd)
            *reason |= kReasonEnd;
        link->pendingEnd = false;
        // Gives back the buffer's memory, which can be large after a long reply.
        link->pending.squeeze();
    }
    return kNoError;
}

// Waits until the device at the link's pad has a reply that is ready, then drains it into pending.
// The time runs on the bench's clock: with a timeout of 2500 ms begun at 100.0 the end is 102.5,
// and a reply ready at 101.0 makes the first wait 1.0 second. Needs neither mutex held on entry.
long Vxi11Server::takeReply(Link &link, unsigned long timeoutMs)
{
    bool asked = false;
    std::optional<double> until;
    for (;;) {
        double wait = 0.0;
        // Taken before looking, so a message written meanwhile wakes the wait below at once.
        unsigned long seen = 0;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            seen = m_writes[slotOf(link.pad)];
        }
        {
            std::lock_guard<std::mutex> bus(m_busMutex);
            // Looked up again in each round, because the bus lock is released between rounds.
            SimDevice *device = m_bus.deviceAt(link.pad);
            if (!device)
                return kIoError;
            const double now = m_bus.clock().now();
            if (!until)
                until = now + static_cast<double>(timeoutMs) / 1000.0;
            // The device is told once per read that it was asked with nothing to say, however many
            // rounds follow. Output is tested again afterwards, in case this changed it.
            if (!device->hasOutput() && !asked) {
                device->readWithNothingToSay();
                asked = true;
            }
            // Tested before the timeout, so a read with timeout 0 still gets a reply that is
            // already there.
            if (device->hasOutput() && device->readyAt() <= now) {
                drain(link);
                return kNoError;
            }
            if (now >= *until)
                return kIoTimeout;
            wait = device->hasOutput() ? std::min(device->readyAt(), *until) - now : *until - now;
            if (m_virtualClock) {
                // Simulated time jumps ahead, so sleeping with the bus lock held costs other
                // threads no real wait.
                m_bus.clock().sleep(wait);
                continue;
            }
        }
        // True means only that something may have changed or the time is up; the next round
        // decides which.
        if (!pause(link, wait, seen))
            return kAborted;
    }
}

// Needs m_busMutex held. Reads pieces until END or an error, or until the reply limit is reached.
// The limit is tested before each piece, so pending can pass it by less than one piece.
void Vxi11Server::drain(Link &link)
{
    char piece[kReadPiece];
    while (link.pending.size() < kMaxReplyBytes) {
        const int status = m_bus.ibrd(link.handle, piece, kReadPiece);
        link.pending.append(piece, static_cast<qsizetype>(m_bus.ThreadIbcntl()));
        if (status & (Gpib::ERR | Gpib::END)) {
            link.pendingEnd = (status & Gpib::END) != 0;
            return;
        }
    }
}

// Sleeps for the given bench seconds divided by the clock's rate, with the bus free for other
// clients. A write to the same pad by any link ends it early, through the count differing from
// seen. False means an abort or the gateway stopping.
bool Vxi11Server::pause(const Link &link, double clockSeconds, unsigned long seen)
{
    const auto real = std::chrono::duration<double>(clockSeconds / m_clockRate);
    const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(real);
    const size_t slot = slotOf(link.pad);
    std::unique_lock<std::mutex> guard(m_mutex);
    m_wake[slot].wait_until(guard, deadline, [&] { return link.aborted || m_stopping || m_writes[slot] != seen; });
    return !link.aborted && !m_stopping;
}

long Vxi11Server::readStatus(int connection, long lid, const Access &access, unsigned char *status)
{
    *status = 0;
    LinkPtr link;
    if (const long refused = reach(connection, lid, access, &link))
        return refused;
    if (link->pad < 0)
        return kNotSupported;
    std::lock_guard<std::mutex> bus(m_busMutex);
    if (!m_bus.deviceAt(link->pad))
        return kIoError;
    char value = 0;
    if (m_bus.ibrsp(link->handle, &value) & Gpib::ERR)
        return kIoError;
    *status = static_cast<unsigned char>(value);
    return kNoError;
}

long Vxi11Server::trigger(int connection, long lid, const Access &access)
{
    LinkPtr link;
    if (const long refused = reach(connection, lid, access, &link))
        return refused;
    // The simulated instruments have no group-execute trigger to act on.
    return kNotSupported;
}

// Drops the link's own half-sent message and unread reply as well as clearing the device, so that
// nothing from before the clear turns up later. A bench link has just these buffers to clear.
long Vxi11Server::clear(int connection, long lid, const Access &access)
{
    LinkPtr link;
    if (const long refused = reach(connection, lid, access, &link))
        return refused;
    link->pending.clear();
    link->pendingEnd = false;
    link->writing.clear();
    std::lock_guard<std::mutex> bus(m_busMutex);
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

long Vxi11Server::remote(int connection, long lid, const Access &access)
{
    LinkPtr link;
    if (const long refused = reach(connection, lid, access, &link))
        return refused;
    // Remote: remote enable asserted; the device goes remote when next addressed.
    std::lock_guard<std::mutex> bus(m_busMutex);
    m_bus.ibsre(0, 1);
    m_remoteEnable = true;
    return kNoError;
}

// Sends the device back to local. On the interface and bench links there is no device handle to
// act on, and the call succeeds without doing anything.
long Vxi11Server::local(int connection, long lid, const Access &access)
{
    LinkPtr link;
    if (const long refused = reach(connection, lid, access, &link))
        return refused;
    std::lock_guard<std::mutex> bus(m_busMutex);
    if (link->pad >= 0)
        m_bus.ibloc(link->handle);
    return kNoError;
}

long Vxi11Server::docmd(int connection, long lid, const Access &access, long command, const QByteArray &in,
                        QByteArray *out)
{
    const LinkPtr link = linkOf(connection, lid);
    if (!link)
        return kInvalidLink;
    // Interface commands belong to the "gpib0" link; this is tested before the lock, so a wrong
    // link is refused without waiting.
    if (link->pad != -1)
        return kNotSupported;
    if (const long refused = awaitAccess(lid, *link, access))
        return refused;
    std::lock_guard<std::mutex> bus(m_busMutex);
    return interfaceCommand(command, in, out);
}

// Answers one text line sent over the bench link. The words are split at whitespace, and a missing
// one reads as empty. write calls this with the bus lock held and adds the newline itself.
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
        // The words arrive in the opposite order to perform's parameters. "sim_operator ab%20c -"
        // calls it with an empty first text and "ab c" as the second. Percent-encoding lets a text
        // with spaces survive the split.
        return m_technician->perform(decoded(words.value(2)), decoded(words.value(1))) ? "1" : "0";
    }
    if (name == "sim_triggered" && m_bench && m_bench->scope())
        return m_bench->scope()->triggered() ? "1" : "0";
    // Also the answer to a known name when the bench has no technician or scope to serve it.
    return "Unrecognized command";
}
