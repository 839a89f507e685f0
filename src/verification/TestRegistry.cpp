#include "verification/TestRegistry.h"

#include "framework/Station.h"
#include "scope/SelfCalibration.h"
#include "verification/DcGainTest.h"
#include "verification/OffsetTest.h"
#include "verification/TriggerLevelTest.h"

#include <array>

namespace {

struct Registration
{
    int index;
    void (*procedure)(Station &);
};

// The catalogue's tests that this program has, by their index.
constexpr std::array<Registration, 3> kTests{{
    {1, &Offset},
    {2, &Gain},
    {7, &TrigLvl},
}};

} // namespace

void RegisterTests(Station &station)
{
    for (const Registration &r : kTests)
        station.tests.TestProcedures[static_cast<size_t>(r.index)] = r.procedure;
    station.tests.SelfCalProcedure = [](Station &s) { SelfCal(s); };
}
