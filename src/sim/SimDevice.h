#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

class Clock;
class SimErrorLog;

// Faults a device can be given, so the program's handling of a bad instrument can be tested.
struct SimFaults
{
    int silentAfter = -1;        // stops answering after this many messages (-1: never)
    double replyDelay = 0.0;     // seconds before a reply is ready to be read
    bool garbage = false;        // replies are replaced by unreadable bytes
};

// One instrument on the simulated bus. A subclass handles complete messages and queues its replies;
// the bus moves the bytes and applies the timing and the faults.
class SimDevice
{
public:
    virtual ~SimDevice() = default;

    // A message ended with EOI, as sent by the controller.
    void deliver(const QByteArray &message);

    // Bytes waiting to be read, ready at readyAt() on the bus clock.
    bool hasOutput() const { return m_readPos < m_output.size(); }
    double readyAt() const { return m_readyAt; }
    // Takes up to max bytes; end is set when the last byte of the reply went with them.
    QByteArray takeOutput(long max, bool *end);

    // The controller addressed the device to talk while it had no reply queued.
    virtual void readWithNothingToSay() {}
    virtual uint8_t serialPoll() { return 0; }
    virtual bool requestingService() const { return false; }
    virtual void deviceClear();
    virtual void goToLocal() {}

    SimFaults &faults() { return m_faults; }
    int messagesReceived() const { return m_received; }
    // Keeps every message delivered from now on (tests look at the commands a run sent).
    void setRecording(bool on) { m_recording = on; }
    const QList<QByteArray> &recorded() const { return m_recorded; }

    void setClock(Clock *clock) { m_clock = clock; }
    void setErrorLog(SimErrorLog *log) { m_errorLog = log; }

    // The instrument's name in the bench's record of command errors.
    virtual QString name() const { return QStringLiteral("device"); }

protected:
    virtual void receive(const QByteArray &message) = 0;

    // Queues a reply; it ends with EOI on its last byte.
    void reply(const QByteArray &bytes);
    void clearOutput();
    double now() const;
    Clock *clock() const { return m_clock; }
    // Records a refused command in the bench's record (the model sets its own status bits).
    void recordCommandError(const QByteArray &command, const QString &reason);

private:
    Clock *m_clock = nullptr;
    SimErrorLog *m_errorLog = nullptr;
    QByteArray m_output;
    qsizetype m_readPos = 0;
    double m_readyAt = 0.0;
    int m_received = 0;
    bool m_recording = false;
    QList<QByteArray> m_recorded;
    SimFaults m_faults;
};
