#include "station/TestCatalogue.h"
#include "runner/TestFrame.h"
#include "program/ui/MainForm.h"
#include "support/SimStation.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>

namespace {

// A station whose view is the real main window, its panel commands wired as the program wires them.
struct WindowStation
{
    // Both members exist before this body runs, so the station can take the form's address. The
    // handlers capture this and are held by the form, which is part of the same object.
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
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(w.s.op().questions().isEmpty());
    EXPECT_FALSE(w.form.displayIsEmpty());
    EXPECT_TRUE(w.form.HideStatus->isEnabled());
    EXPECT_TRUE(w.form.ExitTestButton->isEnabled());

    EndOfTest(station, 0, TestResult::Passed);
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
        // The test lets events run, as it does while it waits.
        QCoreApplication::sendPostedEvents();
    });
    w.form.menuItem(QStringLiteral("FSeq"))->trigger();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(exits, 1);
    // Nothing refused inside it runs afterwards.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(clears, 0);

    // Once the command has ended, the panel works again.
    w.form.ClearTests2->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(clears, 1);
}

} // namespace

namespace {

TEST(StatusPanelTest, ShowsAllNineTestLinesAndWholeButtonCaptions)
{
    WindowStation w;
    Station &station = w.s.station();
    TestStatusUpdate(station);
    ShowTestStatus(station);
    w.form.show();
    QCoreApplication::processEvents();
    QListWidget *list = w.form.StatusList;
    ASSERT_EQ(list->count(), 9);
    const QRect visible = list->viewport()->rect();
    for (int row = 0; row < list->count(); ++row)
        EXPECT_TRUE(visible.contains(list->visualItemRect(list->item(row)))) << row;
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    // The panel holds its list; the display shown below it covers none of it.
    EXPECT_TRUE(w.form.TestFrame->rect().contains(list->geometry()));
    // QRect::bottom is the last row inside the rectangle: a panel 100 pixels high from 0 ends at
    // 99, and a display that starts at 99 or lower on the screen passes.
    EXPECT_GE(w.form.Display->geometry().top(), w.form.TestFrame->geometry().bottom());
    EXPECT_LE(w.form.Display->geometry().bottom(), w.form.ExitTestButton->geometry().top());

    for (const QPushButton *button : {w.form.HideStatus, w.form.ClearTests2, w.form.ExitTestButton}) {
        QString text = button->text();
        // The ampersand only marks the shortcut letter and is not drawn, so measuring it would ask
        // for too much width. The 4 pixels added below leave a little room beside the text.
        text.remove('&');
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(text) + 4) << text.toStdString();
        EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry())) << text.toStdString();
    }
    EXPECT_FALSE(w.form.HideStatus->geometry().intersects(w.form.ClearTests2->geometry()));
    EXPECT_GT(w.form.HideStatus->geometry().left(), list->geometry().right());
}

} // namespace
