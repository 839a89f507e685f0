#pragma once

#include "sim/SimDevice.h"
#include "sim/SimSyntax.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <deque>

// A test instrument of the bench: it takes whole messages, refuses what its language does not have
// as a command error (status bits set, the bench's record told, no reply to a query in error) and
// answers a serial poll the way its generation of instruments does:
// - IEEE 488.2 instruments keep the event status register; set up with *ESE 32 and *SRE 48 a command
//   error shows 96 in the serial poll, 112 while a reply waits;
// - older instruments (TM 5000, the Fluke calibrators and generators) report the event itself: 97
//   for a command error, 113 while a reply waits, 98 for a setting outside the instrument's range.
class SimInstrument : public SimDevice
{
public:
    enum class StatusModel
    {
        Ieee4882,
        EventCode,
    };

    uint8_t serialPoll() override;
    bool requestingService() const override;
    void deviceClear() override;
    QString name() const override { return m_name; }

    // Seconds after a device clear during which the instrument is still resetting and loses
    // whatever it is sent.
    void setClearRecovery(double seconds) { m_clearRecovery = seconds; }

protected:
    SimInstrument(QString name, StatusModel model, QByteArray terminator);

    void receive(const QByteArray &message) final;
    // One complete message without its terminator, never empty. Unless the instrument reads its
    // messages whole, they are its commands separated by ";", each trimmed and given to handleCommand.
    virtual void handleMessage(const QByteArray &text);
    // One command of a message, never empty; one the instrument does not know is a command error.
    virtual void handleCommand(const QByteArray &command);
    // The instrument's language has no empty command between separators: one is a command error of
    // the message (otherwise it is passed over).
    void refuseEmptyCommands() { m_emptyCommandsRefused = true; }

    // A header or argument the instrument does not accept.
    void commandError(const QByteArray &command, const QString &reason);
    // A well-formed setting outside the instrument's range.
    void executionError(const QByteArray &command, const QString &reason);
    // One reply of the message; the replies of a message go out together, joined by ";".
    void addReply(const QByteArray &text);

    // IEEE 488.2 common commands and queries (*IDN? is the model's own); true when it was one.
    bool handleCommonCommand(const QByteArray &command);
    // TM 5000 common commands: "RQS ON|OFF" and "ERR?"; true when it was one.
    bool handleEventCodeCommon(const QByteArray &command);
    // The oldest entry of the error queue as SCPI writes it ("-113,\"Undefined header\"").
    QByteArray takeScpiError();

private:
    uint8_t statusSummary() const;
    bool serviceMasked() const;
    void setEvent(uint8_t code, int scpiCode, const char *scpiText, uint8_t esrBit);

    QString m_name;
    StatusModel m_model;
    QByteArray m_terminator;
    bool m_emptyCommandsRefused = false;
    QList<QByteArray> m_replies;
    double m_clearRecovery = 0.0;
    double m_busyUntil = -1.0;

    // IEEE 488.2 status.
    uint8_t m_esr = 0;
    uint8_t m_ese = 0;
    uint8_t m_sre = 0;
    bool m_srqLatched = false;
    std::deque<QByteArray> m_errorQueue;

    // Older instruments: the pending event (0 none) and whether it requests service.
    uint8_t m_event = 0;
    bool m_rqsOn = true;
    int m_lastErrorCode = 0;
};
