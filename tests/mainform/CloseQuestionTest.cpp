// Closing the window while a test or a sequence runs asks first; No keeps the test running.
#include "core/MessageFlags.h"
#include "program/MainProgram.h"
#include "program/ui/MainForm.h"
#include "runner/TestFrame.h"
#include "station/TestCatalogue.h"
#include "support/SimStation.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kQuestion = QStringLiteral("A test is running. Stop it and close?");

// A shown main window joined to a simulated station. The station is declared first and so outlives
// the form, whose close question uses it. Both handlers capture this, so an object must stay where
// it was built.
struct ClosingWindow
{
    ClosingWindow()
    {
        NameTests(s.station());
        s.station().setView(&form);
        s.station().tests.CurrentTest = 1;
        // Counts the closes that went through; a close refused by the question must leave it at 0.
        form.setCloseHandler([this] { ++closes; });
        form.setCloseQuestion([this] { return ConfirmClose(s.station()); });
        form.show();
    }
    SimStation s;
    MainForm form;
    int closes = 0;
};

} // namespace

TEST(CloseQuestion, WhileATestRunsNoKeepsItRunningAndYesStopsItAndCloses)
{
    struct Case
    {
        bool sequence;  // between two tests of a full sequence, no test's frame is open
        int answer;
        bool closed;
    };
    for (const Case c : {Case{false, MessageFlags::No, false}, Case{false, MessageFlags::Yes, true},
                         Case{true, MessageFlags::No, false}, Case{true, MessageFlags::Yes, true}}) {
        SCOPED_TRACE(testing::Message() << "sequence " << c.sequence << " answer " << c.answer);
        ClosingWindow w;
        Station &station = w.s.station();
        // A sequence is marked by its flag alone, without a test begun, which shows that the
        // question depends on either state and not just on an open test.
        if (c.sequence)
            station.tests.SequenceActive = true;
        else
            BeginTest(station, QString());
        // close() asks before it returns, so the answer must already be waiting.
        w.s.op().queueAnswer(c.answer);
        w.form.close();
        ASSERT_EQ(w.s.op().questions().size(), 1);
        const auto &asked = w.s.op().questions().front();
        EXPECT_EQ(asked.text, kQuestion);
        // Yes and No, No the rightmost: the safe answer has the focus and Escape.
        EXPECT_EQ(asked.flags, MessageFlags::YesNo | MessageFlags::Question);
        EXPECT_EQ(w.closes, c.closed ? 1 : 0);
        EXPECT_EQ(w.form.isVisible(), !c.closed);
        // Yes marks the running test as aborted as well as closing the window; No must leave both
        // alone.
        EXPECT_EQ(station.tests.TestAborted, c.closed);
        if (!c.sequence) {
            EXPECT_TRUE(w.form.ExitTestButton->isEnabled());
        }
    }
}

TEST(CloseQuestion, NothingIsAskedWhenNoTestRuns)
{
    ClosingWindow w;
    // The test is begun and ended, so this covers the state after a test and not just a station
    // that never ran one. The record is then cleared, so only a question asked by close() would
    // count.
    BeginTest(w.s.station(), QString());
    EndOfTest(w.s.station(), 0, 0);
    w.s.op().clearRecord();
    w.form.close();
    EXPECT_TRUE(w.s.op().questions().isEmpty());
    EXPECT_EQ(w.closes, 1);
}

TEST(MainFormNames, TheCountersAndTheLogFileAreSaidWithTheirCaptionsAndACoveredPanelIsNotThere)
{
    ClosingWindow w;
    Station &station = w.s.station();
    TestStatusUpdate(station);
    EXPECT_EQ(w.form.Label2[0]->accessibleName(), "Pass: 0");
    EXPECT_EQ(w.form.Label2[1]->accessibleName(), "Fail: 0");
    // None of the nine named tests has run yet, so all of them are counted as N/A and the other
    // two stay at 0.
    EXPECT_EQ(w.form.Label2[2]->accessibleName(), "N/A: 9");
    EXPECT_EQ(w.form.Label4->buddy(), w.form.Label2[0]);
    w.form.setLogFileLabel(QStringLiteral("B0778"));
    EXPECT_EQ(w.form.Label8->accessibleName(), "Log File: B0778");

    // Covered by the display, the panel is hidden: out of the Tab order and not showing.
    EXPECT_FALSE(w.form.HideStatus->isVisible());
    // With the item unchecked, the first ShowTestStatus call brings the panel up and the second
    // one hides it again.
    w.form.setItemChecked(MainView::Item::ShowTestStatus, false);
    ShowTestStatus(station);
    EXPECT_TRUE(w.form.HideStatus->isVisible());
    ShowTestStatus(station);
    EXPECT_FALSE(w.form.HideStatus->isVisible());
    EXPECT_FALSE(w.form.StatusList->isVisible());
}
