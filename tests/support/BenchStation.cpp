/*
 * Assembles a Station from simulated parts and hands it their ownership, keeping plain pointers
 * for the accessors. The profile is adjusted first, then the bench is built from it on the bus,
 * and last the technician is wrapped around the scripted operator.
 */
#include "support/BenchStation.h"

#include "core/DelayedTrigControls.h"

#include <stdexcept>

BenchStation::BenchStation(const QString &profileName, const std::function<void(BenchProfile &)> &adjust)
{
    auto profile = BenchProfile::load(profileName);
    if (!profile)
        throw std::runtime_error("no such bench profile");
    if (adjust)
        adjust(*profile);

    auto clock = std::make_unique<VirtualClock>();
    auto bus = std::make_unique<SimulatedBus>(*clock);
    auto op = std::make_unique<ScriptedOperator>();
    // These pointers are taken before the moves below empty the unique_ptrs; they stay usable as
    // long as the station keeps the parts.
    m_clock = clock.get();
    m_bus = bus.get();
    m_operator = op.get();
    m_station = std::make_unique<Station>(std::move(clock), std::move(bus), nullptr);
    m_station->terminator = [](int code) { throw ProgramEnded{code}; };
    m_station->setView(&m_view);
    auto forms = std::make_unique<ScriptedForms>();
    m_forms = forms.get();
    m_station->setForms(std::move(forms));
    auto platform = std::make_unique<ScriptedPlatform>();
    m_platform = platform.get();
    m_station->setPlatform(std::move(platform));

    m_bench = std::make_unique<SimBench>(*m_bus, *profile);
    auto technician = std::make_unique<SimTechnician>(std::move(op), *m_bench);
    m_technician = technician.get();
    m_forms->setDelayedTrigHandler([this](DelayedTrigControls &dialog) { m_technician->setDelayedTrigLevel(dialog); });
    m_station->setOperator(std::move(technician));
}

// m_bench is declared after m_station and so would be destroyed before it.
BenchStation::~BenchStation()
{
    // The station's operator refers to the bench: let it go first.
    m_station->setOperator(nullptr);
}
