/*
 * Moves whole messages into an instrument model and its replies out in pieces. deliver counts and,
 * if asked, records a message before the silence fault can drop it; reply appends to one output
 * buffer, and takeOutput advances a read position through it until the last byte resets both.
 */
#include "sim/SimDevice.h"

#include "core/Clock.h"
#include "sim/SimErrorLog.h"

void SimDevice::deliver(const QByteArray &message)
{
    ++m_received;
    if (m_recording)
        m_recorded.append(message);
    // With silentAfter at 2 the third message is still counted but never reaches receive; 0
    // silences the very first.
    if (m_faults.silentAfter >= 0 && m_received > m_faults.silentAfter)
        return;
    receive(message);
}

QByteArray SimDevice::takeOutput(long max, bool *end)
{
    const qsizetype available = m_output.size() - m_readPos;
    const qsizetype n = max < available ? static_cast<qsizetype>(max) : available;
    QByteArray bytes = m_output.mid(m_readPos, n);
    m_readPos += n;
    *end = m_readPos >= m_output.size();
    if (*end)
        clearOutput();
    return bytes;
}

void SimDevice::deviceClear()
{
    clearOutput();
}

void SimDevice::reply(const QByteArray &bytes)
{
    if (m_faults.garbage) {
        QByteArray noise(bytes.size() > 0 ? bytes.size() : 8, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>(0x80 | ((i * 37 + 11) & 0x7F));
        m_output.append(noise);
    } else {
        m_output.append(bytes);
    }
    m_readyAt = now() + m_faults.replyDelay;
}

void SimDevice::clearOutput()
{
    m_output.clear();
    m_readPos = 0;
}

double SimDevice::now() const
{
    return m_clock ? m_clock->now() : 0.0;
}

void SimDevice::recordCommandError(const QByteArray &command, const QString &reason)
{
    if (m_errorLog)
        m_errorLog->record(name(), command, reason, now());
}
