/*
 * Compares the trimmed message with two identification queries; other input goes back untrimmed,
 * with its own line ending kept.
 */
#include "sim/EchoDevice.h"

EchoDevice::EchoDevice(QByteArray idReply, QByteArray terminator)
    : m_idReply(std::move(idReply))
    , m_terminator(std::move(terminator))
{
}

void EchoDevice::receive(const QByteArray &message)
{
    const QByteArray text = message.trimmed();
    if (text == "ID?" || text == "*IDN?")
        reply(m_idReply + m_terminator);
    else
        reply(message);
}
