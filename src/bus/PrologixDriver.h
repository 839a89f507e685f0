#pragma once

#include "bus/AdapterLink.h"
#include "bus/DriverProblems.h"
#include "bus/HandleDriver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

// The bus through a Prologix-style GPIB controller speaking the "++" command protocol: the
// GPIB-ETHERNET over TCP, the GPIB-USB and the AR488 over a serial device. The adapter runs in
// controller mode with read-after-write off; the driver keeps the device handles (one handle, one
// primary address) and addresses the adapter before each transfer.
//
// The adapter appends a marker byte to what it passes on when the talker asserts EOI (that is the
// END bit), and every exchange whose end cannot be seen in the data is closed by asking the adapter's
// version, whose known reply marks where the exchange ends: no byte of one reply can reach the next.
//
// Round trips (an answer waited for) per call, each kept for what it buys: ibwrt 1 (the adapter
// confirms the transfer is done, so the instrument's time starts when the program's does, as with a
// library), ibrd 1 (the reply), ibrsp 1, ibclr, ibloc and SendIFC 1 each (done before the call
// returns), FindLstn 1 per address, ibwait for a service request 1 per poll (every 20 ms, and a serial
// poll when the line is up); ibsre, ibdev, ibpad, ibtmo and ibask none. Address and read time-out are
// sent only when they change, and the stale bytes of an unfinished exchange are skipped only after one.
// A full sequence through an adapter answering after 5 ms spends 1.7 % beyond its mandated waits
// (bench/AdapterSequenceBench.cpp).
//
// The first call connects and identifies the adapter ("++ver"). An adapter that cannot be reached or
// does not answer like one makes every call fail with ERR and error code 0; a sentence naming the
// adapter goes once to the problem handler and stays in backendProblem(). Later, a connection that
// drops, or an adapter that sends nothing at all to its own "++ver", loses the bus (said once); a
// serial adapter whose device goes away is first waited for, once, up to kReappearSeconds.
class PrologixDriver : public HandleDriver
{
public:
    using ProblemHandler = std::function<void(const QString &)>;

    // Where the adapter is: a host and TCP port, or a serial device and its baud rate.
    struct Target
    {
        QString host;
        quint16 port = 1234;
        QString device;
        int baud = 115200;
        bool isSerial() const { return !device.isEmpty(); }
        QString describe() const;
    };
    // "HOST[:PORT]" or "/dev/ttyUSB0[@BAUD]"; nullopt with a sentence in *error.
    static std::optional<Target> parseTarget(const QString &text, QString *error);

    // The byte the adapter is told to append when EOI comes with the last byte of a reply.
    static constexpr char kEndMarker = 4;
    // Most bytes of one reply kept; the rest is read and dropped.
    static constexpr qsizetype kMaxReplyBytes = 4 * 1024 * 1024;
    // How long a serial adapter's device that went away is waited for.
    static constexpr int kReappearSeconds = 10;
    // Most bytes read while waiting for the adapter to name itself.
    static constexpr qsizetype kMaxIdentifyBytes = 64 * 1024;

    PrologixDriver(Target target, ProblemHandler onProblem = {});
    ~PrologixDriver() override;

    // Connects and identifies the adapter now (the first bus call does it otherwise); true when it answered.
    bool open();
    // The adapter's reply to "++ver"; empty before it answered.
    const QString &adapterVersion() const { return m_version; }
    const Target &target() const { return m_target; }

    // Sends one of the adapter's own "++" commands and returns the lines it answered with (CR LF
    // taken off, joined by LF); nullopt when the adapter is not there.
    std::optional<QString> adapterCommand(const QByteArray &command);

    int SendIFC(int board) override;
    int ibsre(int board, int value) override;
    int FindLstn(int board, const int16_t *addressList, int16_t *results, int limit) override;
    int ibloc(int ud) override;
    int ibrsp(int ud, char *statusByte) override;
    int ibwrt(int ud, const char *buffer, long count) override;
    int ibrd(int ud, char *buffer, long count) override;
    int ibwait(int ud, int mask) override;
    int ibrdf(int ud, const QString &fileName) override;

    QString backendProblem() const override;
    bool busLost() const override { return m_lost; }

    // The data bytes as the adapter must receive them: CR, LF, ESC and "+" each preceded by ESC.
    static QByteArray escaped(const char *data, qsizetype count);

private:
    // A reply read from a talker and handed out in pieces.
    struct Reply
    {
        int pad = -1;
        QByteArray bytes;
        qsizetype taken = 0;
        bool end = false;      // the talker sent EOI with the last byte
        bool cut = false;      // longer than MaxReplyBytes
    };

    enum class ReadOutcome { Complete, TimedOut, LinkFailed };

    bool ready(const char *call) override;
    int clearDevice(int pad) override;
    bool identify();
    // True when a whole line heard names an adapter (it becomes the version line).
    bool adapterNamed(const QByteArray &heard);
    void report(const QString &key, const QString &sentence);
    void linkLost();
    // The adapter closed the connection while it was idle: connected and identified anew.
    bool reconnect();
    // Connected and identified anew, all state of the old connection dropped; true when it answered.
    bool reopen();
    // A serial adapter's device that went away: waited for (once, up to kReappearSeconds, said to the
    // problem handler) and opened again; true when it answered.
    bool awaitSerialDevice();

    bool send(const QByteArray &bytes);
    bool sendLine(const QByteArray &command);
    // Sends "++ver" and reads until its reply; what came before it goes to *before (at most maxBefore
    // bytes; the rest is read and dropped).
    bool synchronize(QByteArray *before, double seconds, qsizetype maxBefore = kMaxReplyBytes);
    // Waits until the adapter has carried out what was sent (as a library's call returns only when the
    // bus transfer is done), so that the instrument's time starts when the program's does.
    bool confirmed(double seconds);
    bool address(int pad);
    bool setReadTimeout(int milliseconds);
    bool dropStaleBytes();

    ReadOutcome readReply(const Handle &h, Reply *reply);
    // Serial poll of an address; nullopt when it did not answer (or the link failed).
    std::optional<int> serialPoll(int pad);

    static double secondsOf(const Handle &h) { return DeviceHandles::seconds(h); }
    // A transfer that could not be made: the link failed, or the adapter stopped answering.
    int transferFailed();
    // The link failed, or the adapter left its own question unanswered: the bus is lost.
    bool failedForGood() const { return !m_link.isOpen() || m_silentFor > 0.0; }

    Target m_target;
    DriverProblems m_problems;
    AdapterLink m_link;
    bool m_openTried = false;
    bool m_usable = false;
    bool m_lost = false;
    bool m_dirty = false;      // bytes of an unfinished exchange may still come
    double m_silentFor = 0.0;  // seconds the adapter left "++ver" unanswered with its link open
    bool m_reopenTried = false;
    QString m_lostCause;       // why a serial device went, when it did not come back
    bool m_streamed = false;   // the peer sent MaxIdentifyBytes without a line end
    QString m_openError;
    QString m_version;
    QByteArray m_versionLine;
    int m_addressed = -1;
    int m_readTimeoutMs = -1;
    Reply m_reply;
};
