// The whole program on the simulated bench: start-up, a log, the self calibration and the nine tests.
#include "runner/FullSequence.h"
#include "program/MainProgram.h"
#include "report/LogFile.h"
#include "sim/TdsScope.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"
#include "station/LogState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct SequenceCase
{
    const char *name;
    const char *profile;
    int autoAnswer; // 6 accepts the automatic-mode offer; 0 no offer
    std::function<void(BenchProfile &)> adjust;
    const char *verdict;
    int failingTest; // 0: every test passes
    // Measurements read before the scope had caught up with a change: none, on every bench (the non-A
    // models' 100 Hz markers, sixteen averages of two seconds of acquisitions, are waited for).
    int earlyReadings = 0;
};

// Starts the program, opens a log and runs the full sequence with every question answered affirmatively.
void runSequence(BenchStation &b, int autoAnswer)
{
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    if (autoAnswer != 0)
        b.op().queueAnswer(autoAnswer);
    FormActivate(b.station());
    b.forms().queueLogFile({QStringLiteral("b0100"), QStringLiteral("SEQ"), QStringLiteral("Ann"), QString()});
    FSeq(b.station());
}

TEST(FullSequenceOnBench, NineTestsInOrderWithTheSequenceVerdict)
{
    const SequenceCase cases[] = {
        {"automatic", "auto", 6, {}, "Full Sequence Passed.", 0},
        {"manual", "manual", 0, {}, "Full Sequence Passed.", 0},
        {"two-channel non-A", "tds410", 6, {}, "Full Sequence Passed.", 0},
        {"four-channel A", "tds460a", 6, {}, "Full Sequence Passed.", 0},
        {"old firmware by hand", "manual", 0, [](BenchProfile &p) { p.set("Scope", "Model", "420"); },
         "Full Sequence Passed.", 0},
        {"low bandwidth", "auto", 6, [](BenchProfile &p) { p.set("Scope", "CH3.Bandwidth", "160E6"); },
         "Full Sequence Failed.", 3},
        {"channel skew", "auto", 6, [](BenchProfile &p) { p.set("Scope", "CH2.Skew", "400E-12"); },
         "Full Sequence Failed.", 4},
    };
    for (const SequenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        BenchStation b(QLatin1String(c.profile), c.adjust);
        runSequence(b, c.autoAnswer);
        ASSERT_FALSE(b.op().questions().isEmpty());
        EXPECT_EQ(b.op().questions().last().text, QLatin1String(c.verdict));
        for (int test = 1; test <= 9; ++test) {
            const int expected = test == c.failingTest ? -1 : 1;
            EXPECT_EQ(b.station().tests.TestStatus[static_cast<size_t>(test)], expected)
                << "test " << test << "\n" << b.view().lines().join("\n").toStdString();
        }
        EXPECT_EQ(b.bench().scope()->earlyReadings(), c.earlyReadings);
        // The cursor searches stay on the screen, where the scope has a voltage to give.
        EXPECT_EQ(b.bench().scope()->offScreenReadings(), 0);
        EXPECT_TRUE(b.bench().errorLog().isEmpty()) << b.bench().errorLog().describe().toStdString();
        EXPECT_TRUE(b.technician().notUnderstood().isEmpty())
            << b.technician().notUnderstood().join("\n").toStdString();
    }
}

// What the sequence wrote to its log comes back line for line, with the verdicts.
TEST(FullSequenceOnBench, LogImportsBackIdentical)
{
    BenchStation b(QStringLiteral("auto"));
    runSequence(b, 6);
    ASSERT_TRUE(b.station().log.LogActive);
    const QStringList shown = b.view().lines();
    const auto verdicts = b.station().tests.TestStatus;
    ShutLogFile(b.station());
    ASSERT_FALSE(b.station().log.LogActive);

    b.forms().queueOpenLog(QStringLiteral("SEQ"));
    b.op().clearRecord();
    AppendLogFile(b.station());
    EXPECT_TRUE(b.station().log.LogActive);
    EXPECT_EQ(b.station().tests.TestStatus, verdicts);
    const QStringList imported = b.view().lines();
    ASSERT_GE(imported.size(), 100);
    // The display keeps what the run showed before the log was created; the log holds the run from
    // its heading on.
    EXPECT_EQ(imported, shown.mid(shown.size() - imported.size()));
}

} // namespace
