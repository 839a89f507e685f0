/*
 * Ties test numbers to the functions that run them: RegisterTests copies a fixed table into the
 * station's procedure slots and sets the self-calibration entry.
 */
#include "verification/TestRegistry.h"

#include "framework/Station.h"
#include "scope/SelfCalibration.h"
#include "verification/DcGainTest.h"
#include "verification/DeltaTimeTest.h"
#include "verification/OffsetTest.h"
#include "verification/ProbeCompTest.h"
#include "verification/TriggerLevelTest.h"

#include <array>

namespace {

struct Registration
{
    int index;
    void (*procedure)(Station &);
};

// The catalogue's tests that this program has, by their index.
constexpr std::array<Registration, 5> kTests{{
    {1, &Offset},
    {2, &Gain},
    {5, &DeltaTime},
    {7, &TrigLvl},
    {9, &ProbeComp},
}};

} // namespace

void RegisterTests(Station &station)
{
    // The index is used directly as the subscript, unchecked; slots without an entry here keep
    // what they held.
    for (const Registration &r : kTests)
        station.tests.TestProcedures[static_cast<size_t>(r.index)] = r.procedure;
    station.tests.SelfCalProcedure = [](Station &s) { SelfCal(s); };
}
