#pragma once

#include "bus/DriverProblems.h"
#include "bus/HandleDriver.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The bus behind a LAN/GPIB gateway speaking VXI-11 (VXI-11.2: a GPIB interface behind ONC RPC), as the
// Keysight E5810, the ICS 8065 or the Tektronix AD007: the gateway's portmapper names the port of its
// core channel, each GPIB address is a link "INTERFACE,pad" (made when a handle first needs it), and the
// interface link "INTERFACE" carries interface clear and remote enable. Every call is bounded in time
// (the handle's time-out as the gateway's io_timeout, plus the network's share) and every reply in bytes.
//
// Each instrument's link is locked when made (its lock waited for a bounded time when another client
// holds it), so no other client's questions and replies mix into the run; the locks are released at
// the end, and go with the connection on any other end.
//
// The first call connects and makes the interface link. A gateway that cannot be reached or refuses
// the interface makes every call fail with ERR and error code 0; a sentence naming the gateway and the
// cause goes once to the problem handler and stays in backendProblem(). A connection that is lost later
// is made anew once, and the call repeated when nothing of it reached the instrument.
class Vxi11Driver : public HandleDriver
{
public:
    using ProblemHandler = std::function<void(const QString &)>;

    struct Target
    {
        QString host;
        QString interfaceName = QStringLiteral("gpib0");
        // How long the lock of an instrument is waited for when another client holds it.
        double lockWaitSeconds = 5.0;
        QString describe() const;
    };
    // "HOST[:INTERFACE]" or the VISA name "TCPIP[n]::HOST::INTERFACE::INTFC"; nullopt with *error.
    static std::optional<Target> parseTarget(const QString &text, QString *error);

    // The core channel's program and version (VXI-11 B.5).
    static constexpr unsigned long kProgram = 0x0607AF;
    static constexpr unsigned long kVersion = 1;
    // Most bytes of one reply kept; a longer reply ends with an error and the rest is not read.
    static constexpr qsizetype kMaxReplyBytes = 4 * 1024 * 1024;
    // The link a served simulated bench offers to reach its technician.
    static constexpr const char *kBenchLinkName = "osvanti-bench";

    Vxi11Driver(Target target, ProblemHandler onProblem = {});
    ~Vxi11Driver() override;

    // Connects and makes the interface link now (the first bus call does it otherwise); true when it did.
    bool open();
    const Target &target() const { return m_target; }
    // The gateway's error code by name ("device not accessible").
    static QString errorName(long code);

    // A line to the served bench's own link and its answer; nullopt where there is no such link.
    std::optional<QString> benchCommand(const QByteArray &command);

    // Round trips to the gateway so far (the benchmarks and tests count them).
    long roundTrips() const { return m_roundTrips; }

    int SendIFC(int board) override;
    int ibsre(int board, int value) override;
    int FindLstn(int board, const int16_t *addressList, int16_t *results, int limit) override;
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibloc(int ud) override;
    int ibrsp(int ud, char *statusByte) override;
    int ibwrt(int ud, const char *buffer, long count) override;
    int ibrd(int ud, char *buffer, long count) override;
    int ibwait(int ud, int mask) override;
    int ibrdf(int ud, const QString &fileName) override;

    QString backendProblem() const override;
    bool busLost() const override { return m_lost; }

    struct Rpc;
    // The outcome of one remote call: done (with the gateway's error code), or the call did not complete.
    struct Outcome
    {
        enum Kind { Done, TimedOut, Lost } kind = Done;
        long error = 0;
        QString cause;        // why it did not complete
        bool sent = false;    // the request may have reached the gateway
        bool linking = false; // the error is the gateway's answer to making the link
    };

private:
    bool ready(const char *call) override;
    int clearDevice(int pad) override;
    bool connect(QString *error);
    void disconnect();
    void report(const QString &key, const QString &sentence);
    QString where() const;
    // The link of an address, made when first needed.
    Outcome linkFor(int pad, long *lid);
    void forgetLink(int pad);
    // device_lock with the wait flag, for target().lockWaitSeconds; the outcome's error is the gateway's.
    Outcome lockLink(long lid);
    void releaseLocks();
    Outcome makeLink(const QByteArray &name, double seconds, long *lid);
    Outcome call(unsigned long procedure, void *in, void *inArguments, void *out, void *result, double seconds);
    // Runs a call; a lost connection is made anew once (links and all) and the call repeated when
    // nothing of it can have reached the instrument (or repeatable: it changes nothing twice over).
    // When that fails too, one sentence names the gateway and the cause, and every later call fails.
    template <typename Call>
    Outcome run(Call &&call, bool repeatable);

    // The status of a call the gateway answered with an error or that did not complete.
    int failed(const Outcome &o, const char *call, int pad);

    // device_clear, device_local, ... on the link of an address.
    int generic(int pad, double seconds, unsigned long procedure, const char *name, bool repeatable);
    // A command through the interface link; an interface that does not support it is no failure.
    int docmd(long command, std::optional<int16_t> argument, const char *name);
    // Serial poll of an address within timeoutMs; the outcome's error is the gateway's.
    Outcome readStatus(int pad, unsigned long timeoutMs, int *status);
    // Reads one piece of a reply of at most count bytes into *data; eos as ibdev's (REOS: the reply
    // also ends at its character).
    Outcome readPiece(int pad, unsigned long count, double seconds, int eos, QByteArray *data, bool *end);


    Target m_target;
    DriverProblems m_problems;
    std::unique_ptr<Rpc> m_rpc;
    bool m_openTried = false;
    bool m_usable = false;
    bool m_lost = false;
    QString m_openError;
    long m_interfaceLink = -1;
    long m_benchLink = -1;
    bool m_benchTried = false;
    unsigned long m_maxWrite = 0;
    std::map<int, long> m_links;   // address (pad | sad << 8) -> link id
    std::map<int, int> m_endOfString;  // handle -> ibdev's eos
    long m_roundTrips = 0;
};
