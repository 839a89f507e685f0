/*
 * Gives a Station its simulated clock, bus, operator, forms and platform, and keeps raw pointers
 * to them so that a test can still script them.
 */
#include "support/SimStation.h"

SimStation::SimStation()
{
    auto clock = std::make_unique<VirtualClock>();
    auto bus = std::make_unique<SimulatedBus>(*clock);
    auto op = std::make_unique<ScriptedOperator>();
    // The raw pointers are taken before the moves below, which leave the unique_ptrs empty.
    m_clock = clock.get();
    m_bus = bus.get();
    m_operator = op.get();
    m_station = std::make_unique<Station>(std::move(clock), std::move(bus), std::move(op));
    m_station->terminator = [](int code) { throw ProgramEnded{code}; };
    m_station->setView(&m_view);
    auto forms = std::make_unique<ScriptedForms>();
    m_forms = forms.get();
    m_station->setForms(std::move(forms));
    auto platform = std::make_unique<ScriptedPlatform>();
    m_platform = platform.get();
    m_station->setPlatform(std::move(platform));
}

int SimStation::openDevice(int pad, int timeoutCode)
{
    return m_bus->ibdev(0, pad, 0, timeoutCode, 1, 0);
}
