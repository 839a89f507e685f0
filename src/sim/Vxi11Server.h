#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class SimBench;
class SimTechnician;
class SimulatedBus;

// The simulated bench served as a VXI-11 LAN/GPIB gateway (VXI-11.2): the core channel (program
// 0x0607AF version 1) over TCP, registered with the system's rpcbind so that VISA libraries and
// PyVISA find it as TCPIP0::HOST::gpib0,N::INSTR. Links "gpib0,N" reach the simulated instruments,
// "gpib0" is the interface link (device_docmd: interface clear, remote enable, bus status), and the
// link "osvanti-bench" carries a program's lines to the simulated technician ("sim_operator TITLE TEXT",
// "sim_triggered", "sim_version", each answered by one line).
//
// Several clients are served at once, one call after the other, with VXI-11's locking (a lock held by
// a link whose client has been idle for idleLimit() seconds is taken from it for a client that asks).
// Careless clients are bounded: a request is at most MaxRecordBytes, a client holds at most MaxLinks
// links and the gateway at most MaxConnections connections (the longest idle one makes way for a new
// one), and a client that goes has its links and locks freed at once.
//
// One server per process: the RPC library's service table is the process's.
class Vxi11Server
{
public:
    explicit Vxi11Server(SimulatedBus &bus, SimBench *bench = nullptr, SimTechnician *technician = nullptr);
    ~Vxi11Server();
    Vxi11Server(const Vxi11Server &) = delete;
    Vxi11Server &operator=(const Vxi11Server &) = delete;

    static QString versionText();

    static constexpr int kMaxLinks = 64;
    static constexpr int kMaxConnections = 16;
    static constexpr unsigned long kMaxWriteBytes = 1024 * 1024;
    static constexpr unsigned kMaxRecordBytes = kMaxWriteBytes + 4096;
    static constexpr double kDefaultIdleLimit = 10.0;
    double idleLimit() const { return m_idleLimit; }
    void setIdleLimit(double seconds) { m_idleLimit = seconds; }

    // Listens on host (loopback when empty) on a free TCP port and registers it with rpcbind; false
    // with *error (no rpcbind, another gateway registered and answering).
    bool listen(const QString &host, QString *error);
    // The same without rpcbind: only a client that is told the port finds the gateway.
    bool listenUnregistered(const QString &host, QString *error);
    quint16 port() const { return m_port; }
    // Serves clients while keepGoing() holds (it is asked about at least every quarter second).
    void serve(const std::function<bool()> &keepGoing);

    // The calls, as the RPC dispatch hands them over: the client's connection (its socket) and the
    // arguments; each returns the gateway's error code (VXI-11 B.5.2).
    long createLink(int connection, const QByteArray &device, bool lockDevice, long *lid);
    long destroyLink(int connection, long lid);
    long write(int connection, long lid, const QByteArray &data, bool end, unsigned long timeoutMs,
               unsigned long *taken);
    long read(int connection, long lid, unsigned long count, unsigned long timeoutMs, bool useTermChar,
              char termChar, QByteArray *data, long *reason);
    long readStatus(int connection, long lid, unsigned long timeoutMs, unsigned char *status);
    long clear(int connection, long lid);
    long local(int connection, long lid);
    long generic(int connection, long lid);
    long lock(int connection, long lid);
    long unlock(int connection, long lid);
    long docmd(int connection, long lid, long command, const QByteArray &in, QByteArray *out);

private:
    struct Link
    {
        int connection = -1;
        QString peer;
        QByteArray name;       // "gpib0,5": what its lock is kept by
        int pad = -1;          // -1: the interface link; -2: the bench link
        int handle = 0;        // the simulated bus's device handle
        QByteArray writing;    // a message whose last piece (END) has not come
        QByteArray pending;    // the rest of a reply not yet read
        bool pendingEnd = false;
    };
    using Clock = std::chrono::steady_clock;

    Link *linkOf(int connection, long lid);
    // VXI-11's lock: 0, or 11 when another link holds it (taken from it when its client idles).
    long lockFor(long lid, const Link &link);
    void setTimeout(Link &link, unsigned long timeoutMs);
    QByteArray benchLine(const QByteArray &line);
    void touch(int connection);
    // Links and locks of connections that have gone are freed; idle connections past the limits closed.
    void sweep();
    void closeConnection(int connection);
    void dropLink(long lid);
    static QString peerOf(int connection);

    SimulatedBus &m_bus;
    SimBench *m_bench;
    SimTechnician *m_technician;
    int m_listenFd = -1;
    void *m_rendezvous = nullptr;
    quint16 m_port = 0;
    bool m_registered = false;
    double m_idleLimit = kDefaultIdleLimit;
    long m_nextLink = 1;
    std::map<long, Link> m_links;
    std::map<QByteArray, long> m_locks;          // device name -> link holding its lock
    std::map<int, Clock::time_point> m_lastCall; // connection -> when it last called
    std::vector<int> m_freeHandles;              // the bus's handles of links that have gone
};
