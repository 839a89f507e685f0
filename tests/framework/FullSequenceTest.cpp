/*
 * Runs whole verification sequences on a simulated station whose self calibration and nine tests
 * are replaced by fakes. Each test queues the operator's answers, starts a command such as FSeq or
 * AsFoundAsLeft, then reads back the questions asked, the order in which the fakes ran and the
 * state left in the station. The fakes report through the real BeginTest, PrintScreen and
 * EndOfTest, so verdicts reach the sequence the way a catalogue test's would. Answers have to be
 * queued before the command, as it asks its questions while it runs.
 */
#include "program/Commands.h"
#include "program/ExitStatus.h"
#include "runner/AsFoundAsLeft.h"
#include "runner/FullSequence.h"
#include "station/TestCatalogue.h"
#include "runner/TestFrame.h"
#include "support/RecordingDevice.h"
#include "support/SimStation.h"

#include <gtest/gtest.h>

namespace {

// A stand-in for a catalogue test: one result line and a verdict, or a stop by the operator.
struct FakeTest
{
    int index;
    int verdict; // -1 fail, 0 pass, 1 no verdict, 2 operator stop
    // Points to the fixture's list, so the copies stored in TestProcedures all add to one record
    // of the order.
    QList<int> *ran;

    void operator()(Station &station) const
    {
        ran->append(index);
        station.tests.CurrentTest = index;
        BeginTest(station, "");
        PrintScreen(station, QString("row of test %1").arg(index));
        if (verdict == 2)
            station.tests.TestAborted = true;
        // A stopped test hands over 0, the same as a pass; only TestAborted, set just before,
        // tells the two apart.
        EndOfTest(station, -index, verdict == 2 ? 0 : verdict);
    }
};

// Gives each test a fresh station with a scope attached and nine passing fakes. A test that needs
// another outcome replaces single entries of TestProcedures before it starts the command.
struct Sequence : ::testing::Test
{
    SimStation sim;
    QList<int> ran;
    bool selfCalRan = false;

    Station &st() { return sim.station(); }
    void SetUp() override
    {
        // The scripted scope answers "*OPC?" with 1.
        auto scope = std::make_shared<RecordingDevice>(QMap<QByteArray, QByteArray>{{"*OPC?", "1"}});
        sim.bus().attach(1, scope);
        st().scope.ScopeDevice = static_cast<int16_t>(sim.openDevice(1));
        st().scope.ScopeModel = "TDS 420A";
        st().app.MainCaption = "Osvanti Performance Verification, v2.04 - Feb 2025 / QX";
        NameTests(st());
        st().tests.SelfCalProcedure = [this](Station &) { selfCalRan = true; };
        // Tests are numbered from 1, so entry 0 is left alone here.
        for (int i = 1; i <= 9; ++i)
            st().tests.TestProcedures[static_cast<size_t>(i)] = FakeTest{i, 0, &ran};
    }
    // Titles of the questions so far, in the order asked. The verdict box counts as one, under the
    // title "Full Sequence", so its absence shows that no verdict was given.
    QStringList titles()
    {
        QStringList t;
        for (const auto &q : sim.op().questions())
            t.append(q.title);
        return t;
    }
};

TEST_F(Sequence, RunsSelfCalAndTheNineTestsInOrder)
{
    // Tests 1 and 2 start as failed from earlier; the loop below expects 1, passed, for every
    // test, so old results must not survive a new sequence.
    st().tests.TestStatus = {0, -1, -1, 0, 0, 0, 0, 0, 0, 0};
    sim.op().queueAnswers({6, 7}); // Yes to the sequence, No to the log
    FSeq(st());
    EXPECT_TRUE(selfCalRan);
    EXPECT_EQ(ran, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(titles(), (QStringList{"Adjust", "Log File", "Full Sequence"}));
    const auto &first = sim.op().questions()[0];
    EXPECT_EQ(first.text, "You have selected to do a Full Sequence PV of the TDS 420A.\nAre you sure you want to continue ?");
    EXPECT_EQ(first.flags, 36);
    EXPECT_EQ(sim.op().questions()[1].text, "Logging has not been selected.\nDo you want to create a Log File ?");
    EXPECT_EQ(sim.op().questions().last().text, "Full Sequence Passed.");
    EXPECT_EQ(sim.op().questions().last().flags, 64);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(st().tests.TestStatus[static_cast<size_t>(i)], 1);
    // The sequence has to clear its active flag itself, and answering No to the log must leave
    // logging off.
    EXPECT_FALSE(st().tests.SequenceActive);
    EXPECT_FALSE(st().log.LogActive);
}

TEST_F(Sequence, CancelledCalibrationDetailsStopItBeforeItStartsAndAreAskedAgain)
{
    // Cancels one showing of the form only; the second sequence below gets through it.
    sim.forms().queueCalibrationDetailsCancel();
    sim.op().queueAnswers({6});
    FSeq(st());
    EXPECT_EQ(sim.forms().calibrationDetailsShown(), 1);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(selfCalRan);
    EXPECT_FALSE(st().tests.SequenceActive);
    // A cancelled start counts as no sequence begun, and neither the log question nor any output
    // on the display may come before the details are given.
    EXPECT_EQ(st().tests.SequencesBegun, 0);
    EXPECT_FALSE(st().results.record().verified());
    EXPECT_EQ(titles(), QStringList{"Adjust"});
    EXPECT_TRUE(sim.view().displayIsEmpty());

    sim.op().queueAnswers({6, 7});
    FSeq(st());
    // The second showing proves that a cancelled form is not remembered as filled in.
    EXPECT_EQ(sim.forms().calibrationDetailsShown(), 2);
    EXPECT_EQ(ran.size(), 9);
    EXPECT_TRUE(st().results.record().verified());
}

TEST_F(Sequence, OneFailureGivesTheFailedVerdict)
{
    st().tests.TestProcedures[3] = FakeTest{3, -1, &ran};
    sim.op().queueAnswers({6, 7});
    FSeq(st());
    // A failure does not cut the sequence short: the six tests after test 3 still run.
    EXPECT_EQ(ran.size(), 9);
    EXPECT_EQ(sim.op().questions().last().text, "Full Sequence Failed.");
    EXPECT_EQ(sim.op().questions().last().flags, 48);
    EXPECT_EQ(st().tests.TestStatus[3], -1);
    // The failure mark is cleared at the end, so it cannot carry over into the next sequence.
    EXPECT_FALSE(st().tests.FullSeqFailed);
}

TEST_F(Sequence, ATestWithoutAVerdictLeavesTheSequenceIncomplete)
{
    st().tests.TestProcedures[3] = FakeTest{3, 1, &ran};
    sim.op().queueAnswers({6, 7});
    FSeq(st());
    EXPECT_EQ(ran.size(), 9);
    EXPECT_EQ(sim.op().questions().last().text, "Full Sequence Incomplete.");
    EXPECT_EQ(sim.op().questions().last().flags, 48);
    // No verdict is stored as 0, apart from 1 for a pass and -1 for a failure. One such test is
    // enough to keep the sequence from counting as passed.
    EXPECT_EQ(st().tests.TestStatus[3], 0);
    EXPECT_EQ(st().tests.SequencesPassed, 0);

    // A failure elsewhere outweighs it; the next sequence starts clean.
    st().tests.TestProcedures[5] = FakeTest{5, -1, &ran};
    sim.op().queueAnswers({6, 7});
    FSeq(st());
    EXPECT_EQ(sim.op().questions().last().text, "Full Sequence Failed.");
    st().tests.TestProcedures[3] = FakeTest{3, 0, &ran};
    st().tests.TestProcedures[5] = FakeTest{5, 0, &ran};
    sim.op().queueAnswers({6, 7});
    FSeq(st());
    EXPECT_EQ(sim.op().questions().last().text, "Full Sequence Passed.");
    // All three runs count as begun, but the incomplete and the failed one do not count as passed.
    EXPECT_EQ(st().tests.SequencesBegun, 3);
    EXPECT_EQ(st().tests.SequencesPassed, 1);
}

TEST_F(Sequence, NoAtTheFirstQuestionStartsNothing)
{
    // An old failure that must still stand afterwards: results may be reset only once the operator
    // has said Yes.
    st().tests.TestStatus[2] = -1;
    sim.op().queueAnswer(7);
    FSeq(st());
    EXPECT_FALSE(selfCalRan);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(st().tests.TestStatus[2], -1);
    EXPECT_FALSE(st().tests.SequenceActive);
}

TEST_F(Sequence, AStoppedTestEndsTheSequenceWithoutAVerdict)
{
    st().tests.TestProcedures[4] = FakeTest{4, 2, &ran};
    sim.op().queueAnswers({6, 7});
    FSeq(st());
    // Test 4 is stopped, so tests 5 to 9 must not be started.
    EXPECT_EQ(ran, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(sim.op().questions().last().text, "Test Sequence Terminated by Operator.\nFull Sequence Terminated.");
    EXPECT_FALSE(titles().contains("Full Sequence"));
    EXPECT_FALSE(st().tests.SequenceActive);
}

TEST_F(Sequence, SelfCalibrationThatCannotRunEndsTheSequence)
{
    // Self calibration reports that it could not run by clearing SequenceActive, so the sequence
    // has to look at the flag again before it starts test 1.
    st().tests.SelfCalProcedure = [](Station &s) { s.tests.SequenceActive = false; };
    sim.op().queueAnswers({6, 7});
    FSeq(st());
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(titles().contains("Full Sequence"));
}

// The item fails test 3 until the self calibration has adjusted it: the run's verdict is the item's as
// left, the as-found failure stays in the record and the log.
TEST_F(Sequence, AsFoundAndAsLeftTakesTheAsLeftVerdictAndKeepsTheAsFoundOne)
{
    // selfCalRan is read each time the test runs, not when the procedure is stored, so the same
    // procedure fails in the first pass and passes in the second.
    st().tests.TestProcedures[3] = [this](Station &station) { FakeTest{3, selfCalRan ? 0 : -1, &ran}(station); };
    sim.op().queueAnswers({6, 7});
    AsFoundAsLeft(st());
    // Nine tests as found and nine as left, with the opening questions and the verdict asked only
    // once for both passes.
    EXPECT_EQ(ran.size(), 18);
    EXPECT_EQ(titles(), (QStringList{"Adjust", "Log File", "Full Sequence"}));
    EXPECT_EQ(sim.op().questions()[0].flags, 36);
    EXPECT_EQ(sim.op().questions().last().text, "Full Sequence Passed.");
    const RunRecord &record = st().results.record();
    ASSERT_EQ(record.tests.size(), 18);
    // The record lists both passes in one row counted from 0: test 3 is entry 2 as found and entry
    // 9 + 2 = 11 as left.
    EXPECT_EQ(record.tests[2].phase, "as found");
    EXPECT_EQ(record.tests[2].verdict, "FAIL");
    EXPECT_EQ(record.tests[11].phase, "as left");
    EXPECT_EQ(record.tests[11].verdict, "PASS");
    EXPECT_EQ(record.sequenceVerdict, "Passed");
    EXPECT_TRUE(sim.view().lines().contains("AS FOUND: FAILED."));
    EXPECT_EQ(st().tests.TestStatus[3], 1);
    EXPECT_EQ(RunExitStatus(st().tests, {"AsFoundAsLeft"}), 0);
    // The window keeps the record once the whole command has ended: one record for both passes.
    EXPECT_TRUE(VerifyingCommand("AsFoundAsLeft"));

    // Failing as left too, the run fails.
    st().tests.TestProcedures[3] = FakeTest{3, -1, &ran};
    // selfCalRan is still true from the first run, so only the fixed failure set above makes both
    // passes fail.
    sim.op().queueAnswers({6, 7});
    AsFoundAsLeft(st());
    EXPECT_EQ(sim.op().questions().last().text, "Full Sequence Failed.");
    EXPECT_EQ(st().results.record().sequenceVerdict, "Failed");
    EXPECT_EQ(RunExitStatus(st().tests, {"AsFoundAsLeft"}), 1);
}

// No answer is queued for the first two calls, and the mode still changes: the simulated operator
// agrees unless told otherwise. The caption has to lose and regain exactly the suffix "  (Auto)",
// and the menu item names the switch that comes next, not the present mode.
TEST_F(Sequence, DisableAutoSwitchesTitleAndCaptionBothWays)
{
    st().tests.AutoMode = true;
    st().app.MainCaption += "  (Auto)";
    DisableAuto(st());
    EXPECT_EQ(sim.op().questions()[0].title, "Disable Auto Mode");
    EXPECT_EQ(sim.op().questions()[0].text, "Are you sure ?");
    EXPECT_EQ(sim.op().questions()[0].flags, 36);
    EXPECT_FALSE(st().tests.AutoMode);
    EXPECT_EQ(sim.view().title(), "Osvanti Performance Verification, v2.04 - Feb 2025 / QX");
    EXPECT_EQ(sim.view().itemCaption(MainView::Item::DisableAuto), "Enable Auto");

    DisableAuto(st());
    EXPECT_EQ(sim.op().questions()[1].title, "Enable Auto Mode");
    EXPECT_TRUE(st().tests.AutoMode);
    EXPECT_EQ(sim.view().title(), "Osvanti Performance Verification, v2.04 - Feb 2025 / QX  (Auto)");
    EXPECT_EQ(sim.view().itemCaption(MainView::Item::DisableAuto), "Disable Auto");

    // With No the mode has to stay as the previous call left it, which is on.
    sim.op().queueAnswer(7);
    DisableAuto(st());
    EXPECT_TRUE(st().tests.AutoMode);
}

} // namespace
