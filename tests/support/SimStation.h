#pragma once

#include "station/EndProgram.h"
#include "station/RecordingView.h"
#include "program/ScriptedForms.h"
#include "program/ScriptedOperator.h"
#include "program/ScriptedPlatform.h"
#include "station/Station.h"
#include "core/VirtualClock.h"
#include "sim/SimulatedBus.h"

#include <memory>

// A station on a simulated bus with a virtual clock and a scripted operator; EndProgram throws
// ProgramEnded.
class SimStation
{
public:
    SimStation();

    Station &station() { return *m_station; }
    SimulatedBus &bus() { return *m_bus; }
    VirtualClock &clock() { return *m_clock; }
    ScriptedOperator &op() { return *m_operator; }
    RecordingView &view() { return m_view; }
    ScriptedForms &forms() { return *m_forms; }
    ScriptedPlatform &platform() { return *m_platform; }

    // Opens a device handle at an address with the given timeout code, as discovery would.
    int openDevice(int pad, int timeoutCode = 12);

private:
    VirtualClock *m_clock;
    SimulatedBus *m_bus;
    ScriptedOperator *m_operator;
    ScriptedForms *m_forms;
    ScriptedPlatform *m_platform;
    RecordingView m_view;
    std::unique_ptr<Station> m_station;
};
