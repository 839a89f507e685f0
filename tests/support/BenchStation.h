#pragma once

#include "station/EndProgram.h"
#include "station/RecordingView.h"
#include "program/ScriptedForms.h"
#include "program/ScriptedOperator.h"
#include "program/ScriptedPlatform.h"
#include "station/Station.h"
#include "core/VirtualClock.h"
#include "sim/BenchProfile.h"
#include "sim/SimBench.h"
#include "sim/SimTechnician.h"
#include "sim/SimulatedBus.h"

#include <functional>
#include <memory>

// A station on a whole simulated bench built from a profile, with the simulated technician between
// the program and a scripted operator; EndProgram throws ProgramEnded.
class BenchStation
{
public:
    explicit BenchStation(const QString &profile = QStringLiteral("auto"),
                          const std::function<void(BenchProfile &)> &adjust = {});
    ~BenchStation();

    // The parts stay changeable through a const fixture (the tests read results through one).
    Station &station() const { return *m_station; }
    SimulatedBus &bus() const { return *m_bus; }
    VirtualClock &clock() const { return *m_clock; }
    ScriptedOperator &op() const { return *m_operator; }
    SimTechnician &technician() const { return *m_technician; }
    SimBench &bench() const { return *m_bench; }
    RecordingView &view() { return m_view; }
    const RecordingView &view() const { return m_view; }
    ScriptedForms &forms() const { return *m_forms; }
    ScriptedPlatform &platform() const { return *m_platform; }

private:
    VirtualClock *m_clock = nullptr;
    SimulatedBus *m_bus = nullptr;
    ScriptedOperator *m_operator = nullptr;
    SimTechnician *m_technician = nullptr;
    ScriptedForms *m_forms = nullptr;
    ScriptedPlatform *m_platform = nullptr;
    RecordingView m_view;
    std::unique_ptr<Station> m_station;
    std::unique_ptr<SimBench> m_bench;
};
