// The program on a bench whose instruments misbehave: it goes on with what answers, and says what fails.
#include "program/MainProgram.h"
#include "support/BenchStation.h"
#include "verification/OffsetAccuracy.h"
#include "station/Roster.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

namespace {

TEST(FaultyBench, InstrumentsThatAnswerBadlyAreNotTakenForWhatTheyAreNot)
{
    struct Case
    {
        const char *section;
        const char *key;
        const char *value;
        bool generatorFound;
        bool calibratorFound;
    };
    const Case cases[] = {
        {"Generator", "Garbage", "1", false, true},     // unreadable identification
        {"Calibrator", "SilentAfter", "0", true, false}, // never answers: one timeout per search
        {"Generator", "ReplyDelay", "0.5", true, true},  // slow, but within the 1 s of discovery
    };
    for (const Case &c : cases) {
        // Each case builds its own bench, so one fault cannot leak into the next. The lambda sets
        // the fault in the profile before FormLoad searches for instruments.
        BenchStation b("auto", [&](BenchProfile &p) { p.set(c.section, c.key, c.value); });
        FormLoad(b.station(), {});
        // A device number of 0 in the roster means not found, so the comparison turns it into the
        // flag the case expects.
        EXPECT_EQ(b.station().roster.SGDevice != 0, c.generatorFound) << c.section << ' ' << c.key;
        EXPECT_EQ(b.station().roster.CalibratorDevice != 0, c.calibratorFound) << c.section << ' ' << c.key;
        EXPECT_NE(b.station().scope.ScopeDevice, 0);
        // A missing generator or calibrator raises no question, whereas a missing scope ends the
        // program in the next test.
        EXPECT_TRUE(b.op().questions().isEmpty()) << c.section << ' ' << c.key;
    }
}

TEST(FaultyBench, ScopeTooSlowForDiscoveryEndsTheProgram)
{
    // The 2 s reply overruns the 1 s of discovery that the 0.5 s generator above stays within.
    BenchStation b("auto", [](BenchProfile &p) { p.set("Scope", "ReplyDelay", "2"); });
    EXPECT_THROW(FormLoad(b.station(), {}), ProgramEnded);
    // This has to be an ASSERT, because the next line indexes the first question and would read
    // past the end of an empty list.
    ASSERT_FALSE(b.op().questions().isEmpty());
    EXPECT_TRUE(b.op().questions()[0].title.startsWith("Expected Id-response from device not found"));
}

TEST(FaultyBench, ARelayThatDoesNotCloseFailsTheChannelItFeeds)
{
    BenchStation b("auto", [](BenchProfile &p) {
        p.set("Router1", "StuckOpen", "A1");
        p.set("Router2", "StuckOpen", "A1");
    });
    FormLoad(b.station(), {});
    b.op().queueAnswer(6);
    FormActivate(b.station());
    Offset(b.station());
    EXPECT_EQ(b.station().tests.TestStatus[1], -1);
    int channelOneRows = 0;
    for (const QString &line : b.view().lines()) {
        if (line.startsWith(" CH 1 ")) {
            ++channelOneRows;
            EXPECT_TRUE(line.endsWith("FAIL")) << line.toStdString();
        }
    }
    // The count keeps the loop honest: if no line began with " CH 1 ", the FAIL check would never
    // run and the test would pass on nothing.
    EXPECT_EQ(channelOneRows, 3);
}

TEST(FaultyBench, AStuckChannelRelayLeavesTheOtherChannelsPassing)
{
    BenchStation b("auto", [](BenchProfile &p) { p.set("Router1", "StuckOpen", "A1"); });
    FormLoad(b.station(), {});
    b.op().queueAnswer(6);
    FormActivate(b.station());
    Offset(b.station());
    int rows = 0;
    for (const QString &line : b.view().lines()) {
        if (!line.startsWith(" CH "))
            continue;
        ++rows;
        // The space after the 1 keeps a two-digit channel such as 10 from being taken for channel
        // 1.
        EXPECT_TRUE(line.endsWith(line.startsWith(" CH 1 ") ? "FAIL" : "PASS")) << line.toStdString();
    }
    EXPECT_EQ(rows, 12);
}

} // namespace
