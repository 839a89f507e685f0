/*
 * Checks the list of nine tests and their verdicts, the three counts beside it, the clearing of
 * all verdicts and the toggled display position. The fixture builds a fresh simulated station for
 * each test and names the tests first; the bodies then set TestStatus directly, call a station
 * function and read the result back from the simulated view and operator. A status of 1 counts as
 * passed, -1 as failed and 0 as not run.
 */
#include "station/TestCatalogue.h"
#include "support/SimStation.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

namespace {

struct Catalogue : ::testing::Test
{
    SimStation sim;
    Station &st() { return sim.station(); }
    void SetUp() override { NameTests(st()); }
};

TEST_F(Catalogue, StartsWithNineUnrunTestsAlignedOnTheSeparator)
{
    TestStatusUpdate(st());
    const QStringList &lines = sim.view().statusLines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QString(25, ' ') + "Offset - N/A");
    EXPECT_EQ(lines[7], " Edge Trigger Sensitivity & AUX - N/A");
    for (const QString &line : lines)
        EXPECT_EQ(line.indexOf(" - "), 31) << line.toStdString();
    EXPECT_EQ(sim.view().countText(0), "0");
    EXPECT_EQ(sim.view().countText(1), "0");
    EXPECT_EQ(sim.view().countText(2), "9");
    EXPECT_FALSE(sim.view().failedCountRed());
}

TEST_F(Catalogue, CountsVerdictsAndColoursFailures)
{
    // Slot 0 belongs to no test, so line i shows slot i + 1. Slots 1 and 4 passed and slot 2
    // failed, which leaves 6 of the nine not run.
    st().tests.TestStatus = {0, 1, -1, 0, 1, 0, 0, 0, 0, 0};
    TestStatusUpdate(st());
    EXPECT_EQ(sim.view().statusLines()[1].right(4), "FAIL");
    EXPECT_EQ(sim.view().statusLines()[0].right(4), "PASS");
    EXPECT_EQ(sim.view().countText(0), "2");
    EXPECT_EQ(sim.view().countText(1), "1");
    EXPECT_EQ(sim.view().countText(2), "6");
    EXPECT_TRUE(sim.view().failedCountRed());

    // A damaged value is shown for what it is and counted nowhere.
    st().tests.TestStatus[9] = 7;
    TestStatusUpdate(st());
    EXPECT_TRUE(sim.view().statusLines()[8].endsWith("Probe Adjust - INVALID (7)"));
    EXPECT_EQ(sim.view().countText(2), "5");

    sim.view().appendDisplayLine("x");
    // No answer is queued, and the simulated operator's default one lets the clearing go on.
    ClearTests(st());
    EXPECT_EQ(sim.view().countText(1), "0");
    EXPECT_FALSE(sim.view().failedCountRed());
    EXPECT_TRUE(sim.view().displayIsEmpty());
    EXPECT_FALSE(sim.view().itemEnabled(MainView::Item::ClearTests));
    EXPECT_FALSE(sim.view().itemEnabled(MainView::Item::PrintStart));
}

TEST_F(Catalogue, ClearingAsksOnlyWhenTheDisplayHoldsText)
{
    st().tests.TestStatus[3] = -1;
    ClearTests(st());
    EXPECT_TRUE(sim.op().questions().isEmpty());
    EXPECT_EQ(st().tests.TestStatus[3], 0);

    st().tests.TestStatus[3] = -1;
    sim.view().appendDisplayLine("Offset");
    // 7 is the No button, so the planted -1 and the display text must both survive.
    sim.op().queueAnswer(7);
    ClearTests(st());
    ASSERT_EQ(sim.op().questions().size(), 1);
    const auto &q = sim.op().questions()[0];
    EXPECT_EQ(q.title, "Create Log File");
    EXPECT_EQ(q.text, "This will clear screen and (re)set all test status.\r\nDo you want to continue ?");
    EXPECT_EQ(q.flags, 36);
    EXPECT_EQ(st().tests.TestStatus[3], -1);
    EXPECT_FALSE(sim.view().displayIsEmpty());
}

TEST_F(Catalogue, ShowTestStatusTogglesTheDisplayPosition)
{
    ShowTestStatus(st());
    // The lower edge stays put: 1680 + 6000 is the full height of 7680.
    EXPECT_EQ(sim.view().displayTop(), 1680);
    EXPECT_EQ(sim.view().displayHeight(), 6000);
    EXPECT_TRUE(sim.view().itemChecked(MainView::Item::ShowTestStatus));
    ShowTestStatus(st());
    EXPECT_EQ(sim.view().displayTop(), 0);
    EXPECT_EQ(sim.view().displayHeight(), 7680);
    EXPECT_FALSE(sim.view().itemChecked(MainView::Item::ShowTestStatus));
}

} // namespace
