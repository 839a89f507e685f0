/*
 * Checks what surrounds a test's measurements: locking the window and resetting the scope at the
 * start, writing the heading, prompting the operator, and recording and reporting the verdict at
 * the end. The fixture opens a recording device as the scope and selects test 1, Offset, whose
 * name then appears in titles and headings. The functions are tied together by TestAborted:
 * OperatorPrompt sets it, BeginTest clears a stale one, and EndOfTest lets it override the verdict
 * and clears it again.
 */
#include "station/TestCatalogue.h"
#include "runner/TestFrame.h"
#include "support/RecordingDevice.h"
#include "support/SimStation.h"
#include "station/AppState.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

namespace {

struct Frame : ::testing::Test
{
    SimStation sim;
    // The device answers *OPC? with 1, the reply of an instrument that has finished its
    // operations, and keeps what it receives so that the tests can look for *RST.
    std::shared_ptr<RecordingDevice> scope =
        std::make_shared<RecordingDevice>(QMap<QByteArray, QByteArray>{{"*OPC?", "1"}});

    Station &st() { return sim.station(); }
    void SetUp() override
    {
        // The device goes on the bus at address 1 before that address is opened; the handle is
        // then stored as the station's scope.
        sim.bus().attach(1, scope);
        st().scope.ScopeDevice = static_cast<int16_t>(sim.openDevice(1));
        NameTests(st());
        st().app.MainCaption = "Osvanti Performance Verification";
        st().tests.CurrentTest = 1;
    }
    bool scopeWasReset() const { return scope->received.contains("*RST"); }
};

TEST_F(Frame, BeginTestLocksTheWindowAndResetsOnlyWithASubtitle)
{
    // A subtitle of blanks counts as none: the title is the bare test name and the scope is not
    // reset.
    BeginTest(st(), "  ");
    EXPECT_EQ(sim.view().title(), "Offset");
    EXPECT_FALSE(sim.view().menuEnabled(MainView::Menu::PV));
    EXPECT_FALSE(sim.view().menuEnabled(MainView::Menu::About));
    EXPECT_TRUE(sim.view().itemEnabled(MainView::Item::ExitTestButton));
    EXPECT_FALSE(scopeWasReset());

    st().tests.AutoMode = true;
    // A stop left over from an earlier test must not end the new one, so BeginTest has to clear
    // this.
    st().tests.TestAborted = true;
    BeginTest(st(), "Test ACQ / 2 of 4");
    EXPECT_EQ(sim.view().title(), "Offset - Test ACQ / 2 of 4  (Auto)");
    EXPECT_FALSE(st().tests.TestAborted);
    EXPECT_TRUE(scopeWasReset());
}

TEST_F(Frame, VerdictMessagesFollowModeAndSequence)
{
    struct Case
    {
        bool autoMode;
        bool sequence;
        TestResult failed;
        QString message; // empty: no message at all
        int status;
    };
    const QString passed = "Test Passed." + QString(14, ' ');
    const QString failedText = "Test Failed." + QString(14, ' ');
    const QString reminder = "Disconnect all input signals.";
    // The message has two independent parts. The verdict text appears outside a sequence when
    // there is a verdict, and the reminder appears outside automatic mode. Both are joined by an
    // empty line, and with neither there is no box, as for a pass in an automatic sequence.
    const Case cases[] = {
        {false, false, TestResult::Passed, passed + "\n\n" + reminder, 1},
        {true, false, TestResult::Passed, passed, 1},
        {false, false, TestResult::Failed, failedText + "\n\n" + reminder, -1},
        {true, false, TestResult::Failed, failedText, -1},
        {false, true, TestResult::Failed, reminder, -1},
        {true, true, TestResult::Passed, "", 1},
        {true, false, TestResult::NoVerdict, "", 0},         // an ungraded test records nothing and says nothing
        {false, false, TestResult::NoVerdict, reminder, 0},  // ... but the reminder to disconnect still comes
    };
    for (const Case &c : cases) {
        // A station of its own for each case keeps the status, the FullSeqFailed flag and the
        // recorded questions of one case out of the next.
        SimStation s;
        NameTests(s.station());
        s.station().tests.CurrentTest = 1;
        s.station().tests.AutoMode = c.autoMode;
        s.station().tests.SequenceActive = c.sequence;
        s.bus().attach(1, std::make_shared<RecordingDevice>(QMap<QByteArray, QByteArray>{{"*OPC?", "1"}}));
        s.station().scope.ScopeDevice = static_cast<int16_t>(s.openDevice(1));
        EndOfTest(s.station(), 1, c.failed);
        EXPECT_EQ(s.station().tests.TestStatus[1], c.status);
        // The flag follows a failed result even when no sequence is active; NoVerdict leaves it
        // false.
        EXPECT_EQ(s.station().tests.FullSeqFailed, c.failed == TestResult::Failed);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(s.op().questions().isEmpty());
            continue;
        }
        ASSERT_EQ(s.op().questions().size(), 1);
        EXPECT_EQ(s.op().questions()[0].text, c.message);
        EXPECT_EQ(s.op().questions()[0].title, "Offset / End of Test");
        EXPECT_EQ(s.op().questions()[0].flags, 64);
        // EndOfTest puts MainCaption back as the title, and this station never had one set, so the
        // title is empty.
        EXPECT_EQ(s.view().title(), QString());
    }
}

TEST_F(Frame, StopAtTheFirstPromptChangesNothingButResets)
{
    // An earlier failure is planted here to show that a test stopped before it produced anything
    // leaves the old verdict standing.
    st().tests.TestStatus[1] = -1;
    st().tests.TestAborted = true;
    EndOfTest(st(), -1, TestResult::NoVerdict);
    EXPECT_TRUE(scopeWasReset());
    EXPECT_TRUE(sim.view().lines().isEmpty());
    EXPECT_EQ(st().tests.TestStatus[1], -1);
    EXPECT_TRUE(sim.op().questions().isEmpty());
    EXPECT_FALSE(st().tests.TestAborted);
    EXPECT_EQ(sim.view().title(), "Osvanti Performance Verification");
    EXPECT_TRUE(sim.view().menuEnabled(MainView::Menu::File));
    EXPECT_FALSE(sim.view().itemEnabled(MainView::Item::ExitTestButton));
}

TEST_F(Frame, StopAfterResultLinesIsWrittenAndEndsTheSequence)
{
    PrintScreen(st(), "row");
    st().tests.TestAborted = true;
    st().tests.SequenceActive = true;
    // Passed is handed in on purpose: the stop takes precedence, so the status stays 0 and the
    // message speaks of the termination instead of a pass.
    EndOfTest(st(), 1, TestResult::Passed);
    EXPECT_EQ(sim.view().lines(), (QStringList{"row", "", "TEST SEQUENCE TERMINATED BY OPERATOR."}));
    ASSERT_EQ(sim.op().questions().size(), 1);
    EXPECT_EQ(sim.op().questions()[0].text,
              "Test Sequence Terminated by Operator.\nFull Sequence Terminated.\n\nDisconnect all input signals.");
    EXPECT_FALSE(st().tests.SequenceActive);
    EXPECT_EQ(st().tests.TestStatus[1], 0);

    // Stopped in a sequence before any line: only the sequence's end is told.
    SimStation s;
    NameTests(s.station());
    // Another test than the fixture's Offset shows that the box title follows CurrentTest.
    s.station().tests.CurrentTest = 4;
    s.station().tests.TestAborted = true;
    s.station().tests.SequenceActive = true;
    EndOfTest(s.station(), 0, TestResult::NoVerdict);
    ASSERT_EQ(s.op().questions().size(), 1);
    EXPECT_EQ(s.op().questions()[0].text, "Full Sequence Terminated.");
    EXPECT_EQ(s.op().questions()[0].title, "Delay Between Channels / End of Test");
}

TEST_F(Frame, PrintFirstWritesTheHeadingAndUnlocksClearing)
{
    // Both items are switched off first, so that finding them enabled afterwards is the work of
    // PrintFirst.
    sim.view().setItemEnabled(MainView::Item::PrintStart, false);
    sim.view().setItemEnabled(MainView::Item::ClearTests, false);
    PrintFirst(st(), "Test ACQ / 1 of 3", "VERTICAL SCALE   MEASURED");
    // The first empty line leaves the display empty, so the heading becomes its first line.
    EXPECT_EQ(sim.view().lines(), (QStringList{"Offset - Test ACQ / 1 of 3", "VERTICAL SCALE   MEASURED", ""}));
    EXPECT_TRUE(sim.view().itemEnabled(MainView::Item::PrintStart));
    EXPECT_TRUE(sim.view().itemEnabled(MainView::Item::ClearTests));
    EXPECT_TRUE(sim.view().itemEnabled(MainView::Item::ClearTests2));

    PrintFirst(st(), "", "");
    // The first heading took three lines, so mid(3) is the second one alone. The display now holds
    // text, so the leading empty line stays, and with no subtitle or column titles only the test
    // name follows.
    EXPECT_EQ(sim.view().lines().mid(3), (QStringList{"", "Offset"}));
}

TEST_F(Frame, OperatorPromptStopsTheTestOnCancelOrNo)
{
    for (int answer : {1, 2, 6, 7}) {
        // Cleared for each answer, otherwise the stop caused by 2 (Cancel) would still be set when
        // 6 (Yes) is checked.
        st().tests.TestAborted = false;
        sim.op().queueAnswer(answer);
        OperatorPrompt(st(), "Connect the Calibrator to CH 1.", 1);
        EXPECT_EQ(st().tests.TestAborted, answer == 2 || answer == 7) << answer;
    }
    EXPECT_EQ(sim.op().questions()[0].flags, 65);
    EXPECT_EQ(sim.op().questions()[0].title, "Offset");
}

} // namespace
