#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// A byte stream to a GPIB adapter: a TCP connection (the network adapters) or a serial device (the
// USB adapters and the Arduino-based ones), both waited on with poll(), so every read and write has
// a deadline and nothing blocks without a bound.
class AdapterLink
{
public:
    using Clock = std::chrono::steady_clock;

    AdapterLink() = default;
    ~AdapterLink();
    AdapterLink(const AdapterLink &) = delete;
    AdapterLink &operator=(const AdapterLink &) = delete;

    // Connects within timeoutSeconds; false with a sentence in *error.
    bool connectTcp(const QString &host, quint16 port, double timeoutSeconds, QString *error);
    // Opens a serial device raw, 8N1, no flow control, at the given baud rate.
    bool openSerial(const QString &path, int baud, QString *error);
    // Takes over a connected descriptor (the server side's accepted client, the tests' peers).
    void adopt(int fd);
    void close();
    // Hands the connected descriptor over (blocking again) to another owner; -1 when not open.
    int release();

    bool isOpen() const { return m_fd >= 0; }
    // Why the link closed (the peer hung up, a device went away); empty while it is open.
    const QString &closedReason() const { return m_closedReason; }

    // Writes all bytes before the deadline; false when the link failed or the time ran out.
    bool writeAll(const QByteArray &bytes, Clock::time_point deadline);
    // Appends what arrives to *into: waits until the first bytes come or the deadline passes, then
    // takes what is there (at most maxBytes). False when nothing came (time out, or the link closed),
    // and always once the deadline has passed.
    bool readSome(QByteArray *into, Clock::time_point deadline, qsizetype maxBytes = 65536);
    // True when bytes are waiting to be read now.
    bool hasPending();
    // True when the peer has hung up or shut its sending side: what it sent is no longer wanted.
    bool peerGone();
    // For a server answering requests: small replies go out at once (TCP_NODELAY) and every read is
    // acknowledged at once (TCP_QUICKACK on Linux), so a client whose stack holds a second small write
    // until the first is acknowledged does not wait for a delayed acknowledgement.
    void answerPromptly();

    static Clock::time_point after(double seconds);

private:
    void fail(const QString &reason);
    void acknowledgeAtOnce();

    int m_fd = -1;
    bool m_quickAck = false;
    QString m_closedReason;
};
