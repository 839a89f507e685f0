#include "framework/TestCatalogue.h"
#include "framework/TestFrame.h"
#include "framework/ui/MainForm.h"
#include "support/SimStation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

namespace {

// A station whose view is the real main window, its panel commands wired as the program wires them.
struct WindowStation
{
    WindowStation()
    {
        NameTests(s.station());
        s.station().setView(&form);
        s.station().tests.CurrentTest = 8;
        form.setCommand(QStringLiteral("ClearTests"), [this] { ClearTests(s.station()); });
        form.setCommand(QStringLiteral("ClearTests2"), [this] { ClearTests(s.station()); });
    }
    SimStation s;
    MainForm form;
};

TEST(RunningTestLockTest, ClearDisplayIsLockedFromBeginTestToEndOfTest)
{
    WindowStation w;
    Station &station = w.s.station();
    PrintScreen(station, QStringLiteral("An earlier result"));
    ASSERT_TRUE(w.form.ClearTests2->isEnabled());

    BeginTest(station, QString());
    EXPECT_FALSE(w.form.ClearTests2->isEnabled());
    // The first line of a test on an empty display would enable it: not while the test runs.
    ClearDisplay(station);
    PrintScreen(station, QStringLiteral("Edge Trigger Sensitivity & AUX - Test Trig / 2 of 2"));
    EXPECT_FALSE(w.form.ClearTests2->isEnabled());
    EXPECT_FALSE(w.form.menuItem(QStringLiteral("V"))->isEnabled());
    w.form.ClearTests2->click();
    EXPECT_TRUE(w.s.op().questions().isEmpty());
    EXPECT_FALSE(w.form.displayIsEmpty());
    EXPECT_TRUE(w.form.HideStatus->isEnabled());
    EXPECT_TRUE(w.form.ExitTestButton->isEnabled());

    EndOfTest(station, 0, 0);
    EXPECT_TRUE(w.form.ClearTests2->isEnabled());
    EXPECT_TRUE(w.form.menuItem(QStringLiteral("ClearTests"))->isEnabled());
}

TEST(RunningTestLockTest, NoCommandStartsInsideARunningOne)
{
    WindowStation w;
    Station &station = w.s.station();
    PrintScreen(station, QStringLiteral("A result"));
    int clears = 0;
    w.form.setCommand(QStringLiteral("ClearTests2"), [&clears] { ++clears; });
    w.form.setCommand(QStringLiteral("ClearTests"), [&clears] { ++clears; });
    int exits = 0;
    w.form.setCommand(QStringLiteral("ExitTest"), [&exits] { ++exits; });
    // Between two tests of a full sequence the menus are briefly unlocked while events run.
    w.form.setCommand(QStringLiteral("FSeq"), [&w] {
        SetMenusEnabled(w.s.station(), true);
        w.form.ClearTests2->click();
        w.form.menuItem(QStringLiteral("ClearTests"))->trigger();
        w.form.ExitTestButton->setEnabled(true);
        w.form.ExitTestButton->click();
    });
    w.form.menuItem(QStringLiteral("FSeq"))->trigger();
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(exits, 1);

    // Once the command has ended, the panel works again.
    w.form.ClearTests2->click();
    EXPECT_EQ(clears, 1);
}

} // namespace
