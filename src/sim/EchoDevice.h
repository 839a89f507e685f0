#pragma once

#include "sim/SimDevice.h"

// The simplest instrument: answers "ID?" and "*IDN?" with a fixed reply and echoes anything else.
class EchoDevice : public SimDevice
{
public:
    explicit EchoDevice(QByteArray idReply, QByteArray terminator = "\n");

protected:
    void receive(const QByteArray &message) override;

private:
    QByteArray m_idReply;
    QByteArray m_terminator;
};
