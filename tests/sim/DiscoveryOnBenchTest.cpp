// The program's own discovery and router and calibrator drivers on the full bench: every instrument
// is found as the program expects it, and a routed calibrator setting reaches the oscilloscope.
#include "BenchFixture.h"

#include "bus/BusStartup.h"
#include "equipment/Calibrator.h"
#include "equipment/EquipmentDiscovery.h"
#include "equipment/SignalRouter.h"
#include "sim/SimErrorLog.h"
#include "station/Roster.h"
#include "station/ScopeState.h"

class DiscoveryOnBenchTest : public BenchFixture
{
};

TEST_F(DiscoveryOnBenchTest, FindsTheFullBenchAndRoutesTheCalibratorToChannelOne)
{
    // The third argument makes the bench write its calibration files, so SI5020.cfg describes the
    // points CH1 and CALIB before SetRoute is given them.
    build(QStringLiteral("auto"), {}, true);
    Station &station = sim.station();
    InitBus(station);
    station.scope.ScopeDevice = static_cast<int16_t>(FindDevice(station, QStringLiteral("ID?"), QStringLiteral("TDS 4")));
    FindAttenuator(station);
    FindCalGenerator(station);
    FindCalibrator(station);
    FindSignalGenerator(station);
    FindRouter(station);

    const Roster &r = station.roster;
    EXPECT_NE(station.scope.ScopeDevice, 0);
    EXPECT_NE(r.AttDevice, 0);
    EXPECT_NE(r.CalGenDevice, 0);
    EXPECT_NE(r.CalibratorDevice, 0);
    EXPECT_EQ(r.CalibratorName, QStringLiteral("Fluke 5100A/B"));
    EXPECT_NE(r.SGDevice, 0);
    // This value belongs to the SME03 that build puts on the bench, so another default model there
    // changes it.
    EXPECT_EQ(r.SGModel, 3000);
    EXPECT_EQ(r.SGName, bench->generatorName());
    EXPECT_NE(r.RouterDevice1, 0);
    EXPECT_NE(r.RouterDevice2, 0);
    EXPECT_TRUE(sim.op().questions().isEmpty());

    SetRoute(station, QStringLiteral("CH1,CALIB"));
    SetCalibrator(station, 5.0f, QStringLiteral("V"), 0.0f);
    // The test advances no time itself. A calibrator that is still settling gives no waveform, so
    // DC here also shows that the output had settled when SetCalibrator returned. The 0.005 V
    // allowed is 0.1 % of 5 V.
    const Signal at = bench->signalPath().signalAt(ScopeInput::CH1);
    EXPECT_EQ(at.waveform, Waveform::DC);
    EXPECT_NEAR(at.offset, 5.0, 0.005);
    EXPECT_TRUE(sim.bus().errorLog().isEmpty()) << sim.bus().errorLog().describe().toStdString();
}
