// Readings as the instrument gives them: measurements that lag a change, the horizontal ranges, and
// paired cursors moved off the screen.
#include "ScopeBench.h"

#include "sim/BenchProfile.h"

#include <gtest/gtest.h>

namespace {

// A bench that has shown a steady 0.2 V on CH1 as MEAS1 (its mean) and as the immediate mean since
// before the clock reads one second, at 1 ms/div: one acquisition takes 30 ms.
void showSteadyLevel(ScopeBench &bench)
{
    bench.path().set(ScopeInput::CH1, dc(0.2));
    bench.write("HEAD OFF;CH1:SCA .1;:HOR:MAI:SCA 1E-3;:MEASU:MEAS1:TYP MEAN;SOU CH1;STATE ON");
    bench.write("MEASU:IMM:TYP MEAN;SOU CH1");
    bench.settle(1.0 - bench.clock().now());
}

} // namespace

TEST(TdsScopeReadings, ANewLevelShowsAfterTheAcquisitionsItNeedsAndTheUpdateTick)
{
    // The level changes at 1 s with the acquisition mode; the immediate reading follows once the
    // acquisitions are complete, the displayed one at the tick after (ticks every third of a second).
    const struct
    {
        const char *mode;
        double immediateOld;    // seconds after the change when the immediate reading is still the old one
        double immediateNew;
        double displayedNew;    // the first tick after the acquisitions
    } cases[] = {
        {"ACQ:MOD SAM", 0.02, 0.04, 1.0 / 3},
        {"ACQ:MOD AVE;NUMAV 4", 0.1, 0.13, 1.0 / 3},
        {"ACQ:MOD AVE;NUMAV 16", 0.45, 0.5, 2.0 / 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        ScopeBench bench(quietParams());
        showSteadyLevel(bench);
        bench.path().set(ScopeInput::CH1, dc(0.3));
        bench.scope().noticeInputs();   // as the bench does when something on it changed
        bench.write(c.mode);
        const double changed = bench.clock().now();
        auto at = [&](double after) { bench.settle(changed + after - bench.clock().now()); };
        at(c.immediateOld);
        EXPECT_NEAR(bench.number("MEASU:IMM:VAL?"), 0.2, 1e-6);
        at(c.immediateNew);
        EXPECT_NEAR(bench.number("MEASU:IMM:VAL?"), 0.3, 1e-6);
        at(c.displayedNew - 0.01);
        EXPECT_NEAR(bench.number("MEASU:MEAS1:VAL?"), 0.2, 1e-6);
        at(c.displayedNew + 0.01);
        EXPECT_NEAR(bench.number("MEASU:MEAS1:VAL?"), 0.3, 1e-6);
        EXPECT_EQ(bench.scope().earlyReadings(), 2);   // the two taken too soon
    }
}

TEST(TdsScopeReadings, ASettingOrANewTypeShowsAtTheNextTick)
{
    ScopeBench bench(quietParams());
    showSteadyLevel(bench);
    // Beyond the screen's 5.12 divisions the reading is clipped; a larger scale shows the level.
    bench.path().set(ScopeInput::CH1, dc(0.8));
    bench.scope().noticeInputs();
    bench.settle(0.4);
    EXPECT_NEAR(bench.number("MEASU:MEAS1:VAL?"), 0.512, 1e-6);
    bench.write("CH1:SCA .2;:MEASU:IMM:VAL?");
    EXPECT_NEAR(bench.read().toDouble(), 0.512, 1e-6);
    bench.settle(0.1);
    EXPECT_NEAR(bench.number("MEASU:IMM:VAL?"), 0.8, 1e-6);
    EXPECT_NEAR(bench.number("MEASU:MEAS1:VAL?"), 0.512, 1e-6);
    bench.settle(0.3);
    EXPECT_NEAR(bench.number("MEASU:MEAS1:VAL?"), 0.8, 1e-6);
    // A new type needs no acquisition, only the tick; the immediate measurement is made when asked.
    bench.write("MEASU:MEAS1:TYP PK2");
    EXPECT_NEAR(bench.number("MEASU:MEAS1:VAL?"), 0.8, 1e-6);
    EXPECT_NEAR(bench.number("MEASU:IMM:TYP PK2;VAL?"), 0.0, 1e-6);
    bench.settle(1.0 / 3);
    EXPECT_NEAR(bench.number("MEASU:MEAS1:VAL?"), 0.0, 1e-6);
}

TEST(TdsScopeRanges, SettingsOutsideTheInstrumentsRangesAreForcedToTheNearestValidOne)
{
    const struct
    {
        bool longRecords;
        const char *command;
        const char *query;
        const char *reply;
    } cases[] = {
        {false, "HOR:MAI:SCA 5E-10", "HOR:MAI:SCA?", "1.0E-9"},
        {false, "HOR:MAI:SCA 20", "HOR:MAI:SCA?", "2.0E1"},
        {false, "HOR:MAI:SCA 250", "HOR:MAI:SCA?", "2.0E1"},
        {false, "HOR:MAI:SCA 3E-7", "HOR:MAI:SCA?", "2.0E-7"},    // the 1-2-5 steps
        {false, "HOR:MAI:SCA 4E-6", "HOR:MAI:SCA?", "5.0E-6"},
        {false, "HOR:MAI:SCA 7", "HOR:MAI:SCA?", "5.0E0"},
        {false, "HOR:MAI:SCA 1E-3;:HOR:DEL:SCA 3E-3", "HOR:DEL:SCA?", "1.0E-3"},
        {false, "HOR:DEL:TIM 12.5", "HOR:DEL:TIM?", "1.25E1"},
        {false, "HOR:DEL:TIM 250", "HOR:DEL:TIM?", "2.0E1"},
        {false, "HOR:DEL:TIM -1", "HOR:DEL:TIM?", "0.0E0"},
        {false, "HOR:RECO 400", "HOR:RECO?", "500"},
        {false, "HOR:RECO 120000", "HOR:RECO?", "30000"},
        {true, "HOR:RECO 120000", "HOR:RECO?", "120000"},
        {true, "HOR:RECO 50000", "HOR:RECO?", "60000"},
        {true, "HOR:RECO 1E6", "HOR:RECO?", "120000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        auto profile = BenchProfile::fromText(QStringLiteral("[Scope]\nAddress=1\nLongRecordOption=%1\n").arg(c.longRecords));
        ASSERT_TRUE(profile);
        ScopeBench bench(profile->scopeParams());
        bench.write("HEAD OFF");
        bench.write(c.command);
        EXPECT_EQ(bench.query(c.query), QByteArray(c.reply));
        EXPECT_TRUE(bench.bus().errorLog().isEmpty()) << qPrintable(bench.bus().errorLog().describe());
    }
}

TEST(TdsScopeCursors, APairedCursorOffTheScreenHasNoVoltage)
{
    const struct
    {
        const char *setup;
        double onScreen;
        double offScreen;
    } cases[] = {
        // 500 points fill the screen: 200 ns/div shows 1 us either side of the trigger.
        {"HOR:MAI:SCA 200E-9", 0.95e-6, 1.05e-6},
        {"HOR:MAI:SCA 200E-9", -0.95e-6, -1.05e-6},
        // 1000 points at 25 % with the trigger at 25 %: the delayed screen is 2.5 us either side of the delay.
        {"HOR:RECO 1000;SCA .001;POS 25;TRIG:POS 25;:HOR:MOD DELAYE;DELA:SCA 5E-7;:HOR:DEL:TIM .01", 2.4e-6, 2.6e-6},
        {"HOR:RECO 1000;SCA .001;POS 25;TRIG:POS 25;:HOR:MOD DELAYE;DELA:SCA 5E-7;:HOR:DEL:TIM .01", -2.4e-6, -2.6e-6},
        // At 0 % the screen shows the start of the record.
        {"HOR:RECO 1000;SCA 200E-9;POS 0", -1.9e-6, 0.1e-6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setup);
        ScopeBench bench(quietParams());
        bench.path().set(ScopeInput::CH1, sine(1e6, 1.0, 0.3));
        bench.write("HEAD OFF;CH1:SCA .2");
        bench.write(c.setup);
        bench.write("CURS:FUNC PAI;PAI:POSITION1 " + QByteArray::number(c.onScreen) + ";POSITION2 "
                    + QByteArray::number(c.offScreen));
        EXPECT_LT(bench.number("CURS:PAI:HPOS1?"), 1.0);
        EXPECT_EQ(bench.number("CURS:PAI:HPOS2?"), kNotMeasurable);
        EXPECT_EQ(bench.number("CURS:PAI:HDELTA?"), kNotMeasurable);
        EXPECT_EQ(bench.scope().offScreenReadings(), 2);
    }
}
