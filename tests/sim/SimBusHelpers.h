#pragma once

#include "bus/GpibConstants.h"
#include "sim/SimulatedBus.h"

#include <QByteArray>

// Plain bus traffic for the bench tests: what a controller does, without the program's layers.
namespace SimBusHelpers {

inline void write(SimulatedBus &bus, int ud, const QByteArray &message)
{
    bus.ibwrt(ud, message.constData(), static_cast<long>(message.size()));
}

// One read of up to 4096 bytes; empty on a timeout.
inline QByteArray read(SimulatedBus &bus, int ud)
{
    char buffer[4096];
    const int status = bus.ibrd(ud, buffer, sizeof buffer);
    if (status & Gpib::ERR)
        return QByteArray();
    return QByteArray(buffer, static_cast<qsizetype>(bus.ThreadIbcntl()));
}

inline QByteArray query(SimulatedBus &bus, int ud, const QByteArray &message)
{
    write(bus, ud, message);
    return read(bus, ud).trimmed();
}

inline int poll(SimulatedBus &bus, int ud)
{
    char byte = 0;
    bus.ibrsp(ud, &byte);
    return static_cast<unsigned char>(byte);
}

} // namespace SimBusHelpers
