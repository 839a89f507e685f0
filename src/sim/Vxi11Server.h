#pragma once

#include "sim/Vxi11Calls.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class AdapterLink;
class SimBench;
class SimTechnician;
class SimulatedBus;

// The simulated bench served as a VXI-11 LAN/GPIB gateway (VXI-11.2): the core channel (program
// 0x0607AF version 1) over TCP, registered with the system's rpcbind so that VISA libraries and
// PyVISA find it as TCPIP0::HOST::gpib0,N::INSTR, the abort channel (0x0607B0, its port given when a
// link is made) and the interrupt channel (0x0607B1, a connection back to the client that asks for it)
// that carries service requests. Links "gpib0,N" (and "gpib0,N,S") reach the simulated instruments,
// "instK" the K-th instrument in the order of its bus address ("inst0" the one at the lowest address,
// as lxi-tools asks), "gpib0" is the interface link (device_docmd), and the link "osvanti-bench"
// carries a program's lines to the simulated technician ("sim_operator TITLE TEXT", "sim_triggered",
// "sim_version", each answered by one line).
//
// Every connection is served on a thread of its own: a read that waits for a reply holds only its own
// link. VXI-11's locking: a call on a device another link holds waits up to its lock time-out when it
// asks to (the wait-lock flag), else is refused; a lock is held until unlocked or its link goes. A read
// waits for the time-out asked, to the millisecond on the bench's clock, and ends at once when the
// client aborts it. Careless clients are bounded: a request is at most kMaxRecordBytes, a client holds
// at most kMaxLinks links and the gateway at most kMaxConnections connections (another is closed as
// soon as it is taken), and a client that goes has its links and locks freed at once.
//
// One gateway per process: it is registered with rpcbind as the host's VXI-11 service.
class Vxi11Server : public Vxi11Calls
{
public:
    explicit Vxi11Server(SimulatedBus &bus, SimBench *bench = nullptr, SimTechnician *technician = nullptr);
    ~Vxi11Server() override;
    Vxi11Server(const Vxi11Server &) = delete;
    Vxi11Server &operator=(const Vxi11Server &) = delete;

    static QString versionText();

    static constexpr int kMaxLinks = 64;
    static constexpr int kMaxConnections = 128;

    // Listens on host (loopback when empty) on free TCP ports and registers the core channel with
    // rpcbind (replacing a stale entry whose port no longer answers); false with *error (no rpcbind,
    // another gateway registered and answering).
    bool listen(const QString &host, QString *error);
    // The same without rpcbind: only a client that is told the port finds the gateway.
    bool listenUnregistered(const QString &host, QString *error);
    quint16 port() const { return m_port; }
    unsigned short abortPort() const override { return m_abortPort; }
    // Serves clients while keepGoing() holds (it is asked about at least every quarter second); when
    // it ends, every connection is closed and its links freed.
    void serve(const std::function<bool()> &keepGoing);

    // Vxi11Calls
    long createLink(int connection, const QByteArray &device, bool lockDevice, unsigned long lockTimeoutMs,
                    long *lid) override;
    long destroyLink(int connection, long lid) override;
    long write(int connection, long lid, const Access &access, const QByteArray &data, unsigned long *taken) override;
    long read(int connection, long lid, const Access &access, unsigned long count, char termChar, QByteArray *data,
              long *reason) override;
    long readStatus(int connection, long lid, const Access &access, unsigned char *status) override;
    long trigger(int connection, long lid, const Access &access) override;
    long clear(int connection, long lid, const Access &access) override;
    long remote(int connection, long lid, const Access &access) override;
    long local(int connection, long lid, const Access &access) override;
    long lock(int connection, long lid, const Access &access) override;
    long unlock(int connection, long lid) override;
    long enableSrq(int connection, long lid, bool enable, const QByteArray &handle) override;
    long docmd(int connection, long lid, const Access &access, long command, const QByteArray &in, QByteArray *out) override;
    long createInterruptChannel(int connection, unsigned long port, bool tcp) override;
    long destroyInterruptChannel(int connection) override;
    long abort(long lid) override;

private:
    struct Link;
    struct Connection;
    using LinkPtr = std::shared_ptr<Link>;

    bool listenOn(const QString &host, int *fd, quint16 *port, QString *error);
    bool displaceStale(QString *error);
    void accept(int listenFd, bool abortChannel);
    void serveConnection(const std::shared_ptr<Connection> &connection, int fd, bool abortChannel);
    void reap(bool all);
    void connectionGone(int connection);
    void deliverServiceRequests();
    bool sendServiceRequest(Connection &connection, const QByteArray &handle);

    LinkPtr linkOf(int connection, long lid);
    // The connection's link in *link, once it may use its device: 0, or the error that ends the call.
    long reach(int connection, long lid, const Access &access, LinkPtr *link);
    // Whether the link may use its device now: 0, 11 (locked by another link, after the wait asked
    // for), 23 (aborted meanwhile).
    // With take, the lock is the link's once it may (in the same hold of the mutex).
    long awaitAccess(long lid, const Link &link, const Access &access, bool take = false);
    void wakeAll();
    static size_t slotOf(int pad);
    bool lockFree(long lid, const Link &link) const;
    void dropLink(long lid);
    // The whole reply of the link's device into link.pending, waiting up to timeoutMs on the bench's
    // clock for it: 0, 15 (time-out), 17 (no device), 23 (aborted).
    long takeReply(Link &link, unsigned long timeoutMs);
    void drain(Link &link);
    // Waits clockSeconds of the bench's clock, woken early by a message written to the link's address
    // since seen (its count of them) or an abort; false when the link was aborted (or the gateway stops).
    bool pause(const Link &link, double clockSeconds, unsigned long seen);
    QByteArray benchLine(const QByteArray &line);
    // device_docmd on the interface link, as far as the simulated bus models it (the bus held).
    long interfaceCommand(long command, const QByteArray &in, QByteArray *out);
    long sendCommand(const QByteArray &bytes);
    long busStatus(int which, QByteArray *out);
    void forEachListener(const std::function<void(int pad)> &action);
    int deviceByOrder(int index) const;

    SimulatedBus &m_bus;
    SimBench *m_bench;
    SimTechnician *m_technician;
    bool m_virtualClock = false;
    double m_clockRate = 1.0; // bench seconds per real second
    int m_listenFd = -1;
    int m_abortFd = -1;
    quint16 m_port = 0;
    quint16 m_abortPort = 0;
    bool m_registered = false;
    std::atomic<bool> m_stopping{false};

    std::mutex m_mutex; // the links, locks and connections; taken before m_busMutex, never after
    std::condition_variable m_lockChanged;
    // Per address: woken by every message written to it (a read waiting there looks again) and by an
    // abort of a link to it; the bench link and the interface wait on the last.
    std::array<std::condition_variable, 32> m_wake;
    std::array<unsigned long, 32> m_writes{};
    long m_nextLink = 1;
    int m_nextConnection = 1;
    std::map<long, LinkPtr> m_links;
    std::map<QByteArray, long> m_locks; // device name -> link holding its lock
    std::map<int, std::shared_ptr<Connection>> m_connections;
    std::vector<int> m_freeHandles; // the bus's handles of links that have gone

    std::mutex m_busMutex; // the simulated bus, its instruments and its clock
    // The interface as device_docmd leaves it.
    bool m_remoteEnable = true;
    int m_busAddress = 0;
    int m_talker = -1;
    unsigned m_listeners = 0; // bit N: the device at address N is addressed to listen
};
