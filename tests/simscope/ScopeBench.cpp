/*
 * Carries commands and replies between a test and one simulated oscilloscope on a simulated bus,
 * and builds the parameters and signals to feed it. The constructor opens the handle that the
 * later transfers use; query() is a write() followed by a read().
 */
#include "ScopeBench.h"

#include "bus/GpibConstants.h"

ScopeBench::ScopeBench(const TdsParams &params)
    : m_scope(std::make_shared<TdsScope>(params))
{
    m_scope->setSignalPath(&m_path);
    m_bus.attach(1, m_scope);
    // Board 0 and address 1, where the scope was just attached; timeout code 13 is 10 s.
    m_handle = m_bus.ibdev(0, 1, 0, 13, 1, 0);
}

void ScopeBench::write(const QByteArray &command)
{
    m_bus.ibwrt(m_handle, command.constData(), static_cast<long>(command.size()));
}

QByteArray ScopeBench::read(bool *timedOut)
{
    QByteArray reply;
    bool failed = false;
    // A long reply comes in pieces until END: 1300 bytes take reads of 512, 512 and 276.
    for (;;) {
        char buffer[512];
        const int status = m_bus.ibrd(m_handle, buffer, sizeof buffer);
        if (status & Gpib::ERR) {
            failed = true;
            break;
        }
        reply.append(buffer, static_cast<qsizetype>(m_bus.ThreadIbcntl()));
        if (status & Gpib::END)
            break;
    }
    if (timedOut)
        *timedOut = failed;
    while (reply.endsWith('\n') || reply.endsWith('\r'))
        reply.chop(1);
    return reply;
}

QByteArray ScopeBench::query(const QByteArray &command, bool *timedOut)
{
    write(command);
    return read(timedOut);
}

// An empty or non-numeric reply gives 0.0, so a timeout looks like a zero reading.
double ScopeBench::number(const QByteArray &command)
{
    return query(command).toDouble();
}

void ScopeBench::setTimeoutCode(int code)
{
    m_bus.ibtmo(m_handle, code);
}

uint8_t ScopeBench::serialPoll()
{
    char status = 0;
    m_bus.ibrsp(m_handle, &status);
    return static_cast<uint8_t>(status);
}

TdsParams quietParams(const QString &model)
{
    TdsParams params;
    params.model = model;
    for (TdsChannelParams &channel : params.channels)
        channel.noise = 0.0;
    return params;
}

Signal dc(double volts)
{
    Signal s;
    s.waveform = Waveform::DC;
    s.offset = volts;
    return s;
}

Signal sine(double frequency, double peakToPeak, double offset)
{
    Signal s;
    s.waveform = Waveform::Sine;
    s.frequency = frequency;
    s.amplitude = peakToPeak;
    s.offset = offset;
    return s;
}
