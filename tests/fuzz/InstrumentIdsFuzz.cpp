// The test instruments' identification replies, as the start-up's searches read them: instruments at
// eight addresses answer every query, whichever of them is asked, with the next part of the input,
// through the searches for the attenuator, the calibration generator, the calibrator, the signal
// generator and the routers.
#include "FuzzSupport.h"
#include "ScriptedScope.h"

#include "equipment/EquipmentDiscovery.h"
#include "support/SimStation.h"

namespace {

constexpr int kMostReplies = 64;
constexpr int kFirstAddress = 2;
constexpr int kInstruments = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SimStation sim;
    const auto replies = std::make_shared<QList<QByteArray>>(Fuzz::parts(Fuzz::bytes(data, size), kMostReplies));
    for (int address = kFirstAddress; address < kFirstAddress + kInstruments; ++address)
        sim.bus().attach(address, std::make_shared<ScriptedScope>(replies));
    Station &station = sim.station();
    try {
        FindAttenuator(station);
        FindCalGenerator(station);
        FindCalibrator(station);
        FindSignalGenerator(station);
        FindRouter(station);
    } catch (const ProgramEnded &) {
    }
    return 0;
}
