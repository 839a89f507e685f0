// The main window as a screen reader and the keyboard meet it: every control named, every control
// reached by Tab, and a command pressed runs once, after the press has returned.
#include "program/ui/MainForm.h"
#include "support/KeyboardAndNames.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QApplication::processEvents();
}

TEST(MainFormScreenReader, EveryControlHasANameAndTabReachesIt)
{
    MainForm form;
    // The panel's buttons as they are while results are shown: all of them take the focus.
    form.setItemEnabled(MainView::Item::ClearTests2, true);
    form.setItemEnabled(MainView::Item::ExitTestButton, true);
    showActive(form);
    EXPECT_EQ(KeyboardAndNames::unnamedControls(&form).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(KeyboardAndNames::unreachedByTab(&form).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(KeyboardAndNames::accessibleName(form.Display), QStringLiteral("Results"));
    EXPECT_EQ(KeyboardAndNames::accessibleName(form.StatusList), QStringLiteral("Test Status"));
    EXPECT_FALSE(form.StatusList->accessibleDescription().isEmpty());
    // Its label leads Alt+T there.
    EXPECT_EQ(form.Label3->buddy(), form.StatusList);
}

TEST(MainFormScreenReader, APressWhileACommandWaitsOrRunsAddsNothing)
{
    MainForm form;
    int offsets = 0;
    int gains = 0;
    int exits = 0;
    form.setCommand(QStringLiteral("Gain"), [&gains] { ++gains; });
    form.setCommand(QStringLiteral("ExitTest"), [&exits] { ++exits; });
    form.setCommand(QStringLiteral("Offset"), [&] {
        ++offsets;
        // While it runs, the test lets events run: a press of any other command is refused, "&Exit Test"
        // reaches it.
        form.menuItem(QStringLiteral("Gain"))->trigger();
        form.menuItem(QStringLiteral("Offset"))->trigger();
        form.setItemEnabled(MainView::Item::ExitTestButton, true);
        form.ExitTestButton->click();
        QCoreApplication::sendPostedEvents();
    });
    QAction *offset = form.menuItem(QStringLiteral("Offset"));
    // Pressed twice, and another command, before the event loop comes round: it runs once, alone.
    offset->trigger();
    offset->trigger();
    form.menuItem(QStringLiteral("Gain"))->trigger();
    EXPECT_EQ(offsets, 0);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(offsets, 1);
    EXPECT_EQ(gains, 0);
    EXPECT_EQ(exits, 1);
}

TEST(MainFormScreenReader, ACommandDisabledBeforeItsTurnDoesNotRun)
{
    MainForm form;
    int runs = 0;
    form.setCommand(QStringLiteral("ClearTests2"), [&runs] { ++runs; });
    form.setItemEnabled(MainView::Item::ClearTests2, true);
    form.ClearTests2->click();
    form.setItemEnabled(MainView::Item::ClearTests2, false);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 0);
}

} // namespace
