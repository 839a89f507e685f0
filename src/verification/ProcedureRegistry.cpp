/*
 * Fills the station's table of test procedures and its self-calibration slot. Each procedure is
 * stored as a plain function under its catalogue index, so a test can be started by number with
 * the station as its sole argument.
 */
#include "verification/ProcedureRegistry.h"

#include "station/Station.h"
#include "scope/SelfCalibration.h"
#include "verification/AnalogBandwidth.h"
#include "verification/ChannelDelay.h"
#include "verification/DcVoltageAccuracy.h"
#include "verification/DeltaTime.h"
#include "verification/OffsetAccuracy.h"
#include "verification/ProbeCompensator.h"
#include "verification/SampleRate.h"
#include "verification/TriggerLevel.h"
#include "verification/TriggerSensitivity.h"
#include "station/TestState.h"

#include <array>

namespace {

struct Registration
{
    // Slot in TestProcedures, so it must lie inside that table. SampleRate sits at 6, the number
    // it also passes to OpenTest.
    int index;
    void (*procedure)(Station &);
};

// The catalogue's tests that this program has, by their index.
constexpr std::array<Registration, 9> kTests{{
    {1, &Offset},
    {2, &Gain},
    {3, &BandWidth},
    {4, &DelayChannels},
    {5, &DeltaTime},
    {6, &SampleRate},
    {7, &TrigLvl},
    {8, &TrigSensitivity},
    {9, &ProbeComp},
}};

} // namespace

void RegisterTests(Station &station)
{
    for (const Registration &r : kTests)
        station.tests.TestProcedures[static_cast<size_t>(r.index)] = r.procedure;
    station.tests.SelfCalProcedure = [](Station &s) { SelfCal(s); };
}
