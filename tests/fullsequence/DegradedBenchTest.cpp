// Benches with one parameter degraded: the program never passes what it could not verify, never
// ends the program over a limit of the bench, and tells the technician which rows it could not drive.
#include "equipment/CompensationFiles.h"
#include "core/DataFolders.h"
#include "program/ExitStatus.h"
#include "runner/FullSequence.h"
#include "program/MainProgram.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"
#include "station/Roster.h"
#include "station/TestState.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Test numbers start at 1 and index TestProcedures and TestStatus directly, without an offset.
constexpr int kBandwidthTest = 3;
constexpr int kDelayChannelsTest = 4;
constexpr int kSampleRateTest = 6;
constexpr int kTrigSensitivityTest = 8;
constexpr int kProbeCompTest = 9;

// Starts the program on the bench; every question is answered affirmatively, so automatic mode is
// accepted when it is offered.
void start(BenchStation &b)
{
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    FormActivate(b.station());
    // Drops the questions asked during start-up, so that first() and last() in the tests refer to
    // the run itself.
    b.op().clearRecord();
}

// Runs one test through its registered procedure, outside a full sequence. The procedure leaves
// its verdict in TestStatus, where status() reads it.
void runTest(BenchStation &b, int test)
{
    b.station().tests.TestProcedures[static_cast<size_t>(test)](b.station());
}

// Returns 1 for passed, -1 for failed and 0 for a test without a verdict.
int status(const BenchStation &b, int test)
{
    return b.station().tests.TestStatus[static_cast<size_t>(test)];
}

// The whole display as one text, attached to failing checks so that the rows which led to the
// verdict can be read.
QString shown(const BenchStation &b)
{
    return b.view().lines().join(QLatin1Char('\n'));
}

QStringList linesWith(const BenchStation &b, const QString &part)
{
    return b.view().lines().filter(part);
}

TEST(DegradedBench, GeneratorsOfEveryFamilyRunTheAutomaticSequenceToItsEnd)
{
    const struct
    {
        const char *model;
        const char *name;
        const char *firstLimit;
    } generators[] = {
        {"SME02", "R&S SME02", "R&S SME02 cannot deliver 5 V pp"},
        {"SME03", "R&S SME03", "R&S SME03 cannot deliver 5 V pp"},
        {"SME06", "R&S SME06", "R&S SME06 cannot deliver 5 V pp"},
        {"6060B", "Fluke 6060B", "Fluke 6060B cannot deliver 3 V pp"},
        {"6061A", "Fluke 6061A", "Fluke 6061A cannot deliver 3 V pp"},
        {"6062A", "Fluke 6062A", "Fluke 6062A cannot deliver 50 kHz"},
    };
    for (const auto &g : generators) {
        SCOPED_TRACE(g.model);
        // The profile is changed while the bench is being built, so the program meets the other
        // generator from its first contact at start-up.
        BenchStation b(QStringLiteral("auto"), [&g](BenchProfile &p) { p.set("Generator", "Model", g.model); });
        start(b);
        ASSERT_TRUE(b.station().tests.AutoMode);
        // These two checks stop the test early if the generator was not recognised or automatic
        // mode was not taken; the results below would then mean nothing.
        ASSERT_EQ(b.station().roster.SGName, QLatin1String(g.name));
        b.forms().queueLogFile({QStringLiteral("b0100"), QStringLiteral("SEQ"), QStringLiteral("Ann"), QString()});
        FSeq(b.station());

        ASSERT_FALSE(b.op().questions().isEmpty());
        // Incomplete, neither passed nor failed: two tests end without a verdict, and a limit of
        // the bench is no fault of the scope.
        EXPECT_EQ(b.op().questions().last().text, "Full Sequence Incomplete.") << shown(b).toStdString();
        EXPECT_EQ(b.op().questions().last().flags, 48);
        // The rows the generator cannot drive have no verdict and say why; their tests record nothing.
        const QStringList unverified = linesWith(b, QStringLiteral(" ????  "));
        ASSERT_FALSE(unverified.isEmpty());
        // Only the first unverified row is compared with the table, since later rows can meet a
        // different limit of the same generator.
        EXPECT_TRUE(unverified.first().endsWith(QLatin1String(g.firstLimit))) << unverified.first().toStdString();
        for (const QString &line : unverified)
            EXPECT_FALSE(line.contains(QLatin1String("PASS")) || line.contains(QLatin1String("FAIL")));
        EXPECT_EQ(status(b, kBandwidthTest), 0);
        EXPECT_EQ(status(b, kTrigSensitivityTest), 0);
        // The seven tests other than bandwidth and trigger sensitivity must still pass, so a row
        // that cannot be driven affects its own test alone.
        for (int test : {1, 2, 4, 5, 6, 7, 9})
            EXPECT_EQ(status(b, test), 1) << "test " << test << "\n" << shown(b).toStdString();
        // Nothing it sent was refused: a setting beyond the generator is never sent.
        EXPECT_TRUE(b.bench().errorLog().isEmpty()) << b.bench().errorLog().describe().toStdString();
    }
}

TEST(DegradedBench, AClockOffByMoreThanItsToleranceFailsTheSampleRateTest)
{
    // The cases enclose the tolerance from both sides: an error of 100 ppm passes on both scopes,
    // while 200 ppm fails on the tds420 and 180 ppm on the tds460a.
    const struct
    {
        const char *profile;
        const char *ppm;
        int expected;
    } cases[] = {
        {"tds420", "200", -1},
        {"tds420", "100", 1},
        {"tds460a", "180", -1},
        {"tds460a", "100", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.ppm + " ppm");
        BenchStation b(QLatin1String(c.profile), [&c](BenchProfile &p) { p.set("Scope", "TimeBaseErrorPpm", c.ppm); });
        start(b);
        runTest(b, kSampleRateTest);
        EXPECT_EQ(status(b, kSampleRateTest), c.expected) << shown(b).toStdString();
    }
}

TEST(DegradedBench, AnUnusableAmplitudeReferenceLeavesTheProbeCompensatorUnverified)
{
    BenchStation b(QStringLiteral("auto"), [](BenchProfile &p) { p.set("CalibrationGenerator", "AmplitudeError", "-0.6"); });
    start(b);
    runTest(b, kProbeCompTest);
    const QStringList amplitude = linesWith(b, QStringLiteral("AMPLITUDE"));
    ASSERT_EQ(amplitude.size(), 1) << shown(b).toStdString();
    // The row ends in question marks and the status stays 0 instead of -1, because a reference
    // that is itself wrong proves nothing about the compensator.
    EXPECT_TRUE(amplitude.first().endsWith(QLatin1String(" ????"))) << amplitude.first().toStdString();
    EXPECT_EQ(status(b, kProbeCompTest), 0);
}

TEST(DegradedBench, AfterTheManualBandwidthFormTheNextTestHasItsSystemCablesBack)
{
    BenchStation b(QStringLiteral("auto"));
    // The table is spoiled after the bench exists and before start(), which is when the program
    // tries to load it; CompDataLoaded being false below confirms that it was rejected. Opening
    // with WriteOnly discards the old content, and close() makes sure the new text is on disk
    // before it is read.
    QFile flatness(QDir(CalibrationFolder()).filePath(QStringLiteral("SG 5030.dat")));
    ASSERT_TRUE(flatness.open(QIODevice::WriteOnly));
    flatness.write("not a flatness table\n");
    flatness.close();
    start(b);
    ASSERT_TRUE(b.station().tests.AutoMode);
    ASSERT_FALSE(b.station().tests.CompDataLoaded);

    runTest(b, kBandwidthTest);
    // Without flatness data the bandwidth test goes through its manual form, and it can still pass
    // that way.
    EXPECT_EQ(status(b, kBandwidthTest), 1) << shown(b).toStdString();
    // Forgets the bandwidth test's questions, so that the first one below is the delay test's own
    // request to set up the cables again.
    b.op().clearRecord();
    runTest(b, kDelayChannelsTest);
    ASSERT_FALSE(b.op().questions().isEmpty());
    EXPECT_EQ(b.op().questions().first().title, "Setup");
    EXPECT_EQ(status(b, kDelayChannelsTest), 1) << shown(b).toStdString();
    // The simulated technician acts on the prompts; an instruction it could not follow would be
    // listed here, even where the test passed.
    EXPECT_TRUE(b.technician().notUnderstood().isEmpty()) << b.technician().notUnderstood().join("\n").toStdString();
}

// Answered as an unattended run answers (the affirmative button, a question that keeps coming back
// declined in the end), a full sequence on a bench with a persistent fault ends by itself and its
// run does not pass.
TEST(DegradedBench, UnattendedSequencesOnAPersistentFaultEndByThemselves)
{
    const struct
    {
        const char *what;
        std::function<void(BenchProfile &)> adjust;
        // This fault lies in a file and not in the bench profile, so its case has an empty adjust
        // function and is applied in the loop below.
        bool emptyScannerFile;
    } cases[] = {
        {"generator that never settles", [](BenchProfile &p) { p.set("Generator", "StuckFrequency", "1E6"); }, false},
        {"50 MHz scope",
         [](BenchProfile &p) {
             // All four channels are lowered, so the fault remains whichever channel is measured.
             for (const char *key : {"CH1.Bandwidth", "CH2.Bandwidth", "CH3.Bandwidth", "CH4.Bandwidth"})
                 p.set("Scope", key, "50E6");
         },
         false},
        {"generator relay stuck open", [](BenchProfile &p) { p.set("Router2", "StuckOpen", "A2"); }, false},
        {"empty scanner file", {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BenchStation b(QStringLiteral("auto"), c.adjust);
        if (c.emptyScannerFile) {
            // Truncate empties the file and nothing is written to it. It closes at the end of this
            // block, before start() runs the program on it.
            QFile scanner(QDir(CalibrationFolder()).filePath(QStringLiteral("SI5020.cfg")));
            ASSERT_TRUE(scanner.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        start(b);
        // Returning from this call is part of what is tested: a retry loop without a bound would
        // hang here.
        FSeq(b.station());
        // Status 1 covers a sequence that failed as well as one left incomplete, so the cases need
        // not agree on which of the two they reach.
        EXPECT_EQ(RunExitStatus(b.station().tests, {QStringLiteral("FSeq")}), 1) << shown(b).toStdString();
        bool declined = false;
        // Looks through all the questions: none may announce a passed sequence, and at least one
        // must have been refused.
        for (const auto &q : b.op().questions()) {
            EXPECT_NE(q.text, "Full Sequence Passed.");
            declined = declined || q.refused;
        }
        // The question that kept coming back was declined in the end.
        EXPECT_TRUE(declined);
    }
}

} // namespace
