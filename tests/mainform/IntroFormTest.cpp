/*
 * Checks the splash window, its caption, size, timer and ways of closing, and the dialogs that
 * GuiForms opens. A modal window holds up the code that opened it, so each test queues its action
 * on a zero timer first; the window's own event loop then runs it. The action notes what it saw in
 * local variables, and the checks follow once the window has closed. A window that stays open is
 * closed by force and counted as a failure.
 */
#include "station/AppState.h"
#include "program/ui/GuiForms.h"
#include "program/ui/IntroForm.h"
#include "core/ui/Twips.h"
#include "report/ui/CreateLogFileForm.h"
#include "report/ui/OpenLogFileForm.h"
#include "support/SimStation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <functional>

namespace {

const QString kTitle = QStringLiteral("Osvanti Performance Verification");

// Sends only the press, directly to the widget, so a window that reacts is closed by the press
// itself without waiting for a release.
void pressOn(QWidget *target)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Runs action once the modal window is up; a window the action leaves open is closed, so a missing
// close fails the check instead of hanging the run.
bool closedBy(const std::function<void()> &open, const std::function<void(QDialog &)> &action)
{
    bool closedByAction = false;
    // Queued before open(), which does not return while the window is up. The timer fires inside
    // the window's event loop.
    QTimer::singleShot(0, [&] {
        auto *splash = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Without a modal window this leaves the lambda only; closedByAction stays false, so the
        // caller's check can fail too.
        ASSERT_NE(splash, nullptr);
        action(*splash);
        // Read before the fallback below, so a window closed by force doesn't count as closed by
        // the action.
        closedByAction = !splash->isVisible();
        if (splash->isVisible())
            splash->done(QDialog::Rejected);
    });
    open();
    return closedByAction;
}

TEST(IntroFormTest, CaptionDoublesEveryAmpersand)
{
    const struct
    {
        const char *title;
        const char *caption;
    } cases[] = {
        {"Osvanti Performance Verification", "Osvanti Performance Verification, v2.04 - Feb 2025 / QX"},
        {"P&V && more", "P&&V &&&& more, v2.04 - Feb 2025 / QX"},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(IntroForm::introCaption(QLatin1String(row.title), QStringLiteral("2.04"), QStringLiteral("Feb 2025")),
                  QLatin1String(row.caption));
    }
    IntroForm splash(QStringLiteral("A & B"), QStringLiteral("2.1"), QStringLiteral("Feb 2025"), 3);
    // caption() keeps the doubled form, in which "&&" stands for one ampersand and a single "&"
    // would mark an access key. The label itself holds the plain text.
    EXPECT_EQ(splash.caption(), QStringLiteral("A && B, v2.1 - Feb 2025 / QX"));
    // Shown as the caption means it: one "&".
    EXPECT_EQ(splash.Label1->text(), QStringLiteral("A & B, v2.1 - Feb 2025 / QX"));
}

TEST(IntroFormTest, WindowIsTheLabelPlusItsMarginAndTheTimerWaitsForShowing)
{
    IntroForm splash(kTitle, QStringLiteral("2.04"), QStringLiteral("Feb 2025"), 3);
    // Both widths are in twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, so the
    // margin of 600 comes to 40 pixels. The window's real width is checked after conversion.
    EXPECT_EQ(splash.formWidth(), splash.labelWidth() + 600);
    EXPECT_EQ(splash.width(), Twips::toPixelsX(splash.formWidth(), &splash));
    EXPECT_GT(splash.labelWidth(), 0);
    EXPECT_EQ(splash.Label1->font().family(), QStringLiteral("Times New Roman"));
    EXPECT_DOUBLE_EQ(splash.Label1->font().pointSizeF(), 14.25);
    EXPECT_EQ(splash.Label1->palette().color(splash.Label1->foregroundRole()), QColor(0, 0, 255));
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));

    // The interval is given in seconds and the timer takes milliseconds, so 3 becomes 3000.
    EXPECT_EQ(splash.Timer1->interval(), 3000);
    EXPECT_TRUE(splash.Timer1->isSingleShot());
    // The timer starts with showing and not with construction, so time spent before the window
    // appears doesn't shorten its stay.
    EXPECT_FALSE(splash.Timer1->isActive());
    splash.show();
    EXPECT_TRUE(splash.Timer1->isActive());
    EXPECT_TRUE(splash.isModal());
}

TEST(IntroFormTest, ClosesOnItsTimerOrAClick)
{
    const struct
    {
        const char *how;
        std::function<void(IntroForm &)> act;
    } cases[] = {
        // The timer's own timeout, brought forward.
        {"timer", [](IntroForm &splash) { splash.Timer1->start(0); }},
        {"click on the label", [](IntroForm &splash) { pressOn(splash.Label1); }},
        {"click on the window", [](IntroForm &splash) { pressOn(&splash); }},
    };
    for (const auto &row : cases) {
        // Every way of closing gets a new splash with the full three seconds, so its own timer is
        // unlikely to be what closes it after a click.
        IntroForm splash(kTitle, QStringLiteral("2.04"), QStringLiteral("Feb 2025"), 3);
        bool closed = false;
        QTimer::singleShot(0, [&] {
            row.act(splash);
            // Let a brought-forward timer fire.
            for (int i = 0; i < 100 && splash.isVisible(); ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            // The loop before this ends as soon as the window is gone and gives up after 100
            // rounds. The state is noted before the fallback closes what is left.
            closed = !splash.isVisible();
            if (splash.isVisible())
                splash.done(QDialog::Rejected);
        });
        splash.exec();
        EXPECT_TRUE(closed) << row.how;
        // A click closes the window long before the three seconds are over, so the timer has to be
        // stopped with it or it would still fire for a closed window.
        EXPECT_FALSE(splash.Timer1->isActive()) << row.how;
    }
}

TEST(IntroFormTest, IntroShowsTheSplashModallyOnlyForAPositiveInterval)
{
    AppState app;
    app.AppVersion = QStringLiteral("2.04");
    app.ReleaseText = QStringLiteral("Feb 2025");
    GuiForms forms(app, kTitle);

    QString shownCaption;
    EXPECT_TRUE(closedBy([&forms] { forms.Intro(3); },
                         [&shownCaption](QDialog &splash) {
                             // The text is copied before the click, as the splash may not exist
                             // any more once Intro has returned.
                             shownCaption = splash.findChild<QLabel *>(QStringLiteral("Label1"))->text();
                             pressOn(&splash);
                         }));
    EXPECT_EQ(shownCaption, QStringLiteral("Osvanti Performance Verification, v2.04 - Feb 2025 / QX"));

    for (int interval : {0, -1}) {
        bool shown = false;
        // If a window did open, this would run in its event loop, note it and close it, so a wrong
        // result fails the check instead of blocking the test.
        QTimer::singleShot(0, [&shown] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                shown = true;
                modal->close();
            }
        });
        forms.Intro(interval);
        // With no window there is no event loop to run the queued check, so it is run here, while
        // the variable it refers to still exists.
        QApplication::processEvents();
        EXPECT_FALSE(shown) << interval;
    }
}

} // namespace

namespace {

// Opens each dialog through GuiForms and closes it from within. The two log-file dialogs are
// rejected, and their results are checked inside the opening call, where the returned value is at
// hand.
TEST(GuiFormsTest, DialogsOpenModallyOverTheMainWindow)
{
    SimStation sim;
    Station &station = sim.station();
    station.app.AppVersion = QStringLiteral("2.04");
    QWidget mainWindow;
    GuiForms forms(station.app, kTitle, &mainWindow);

    QString aboutTitle;
    EXPECT_TRUE(closedBy([&] { forms.showAbout(station); },
                         [&aboutTitle](QDialog &about) {
                             aboutTitle = about.windowTitle();
                             about.accept();
                         }));
    EXPECT_EQ(aboutTitle, QStringLiteral("About Osvanti Performance Verification"));

    // Cancelled log-file dialogs hand back nothing.
    bool createShown = false;
    closedBy([&] { EXPECT_TRUE(forms.CreateLogFileForm(station, {}).LogName.isEmpty()); },
             [&createShown](QDialog &dialog) {
                 // The cast shows that the window that came up is the expected form; any other
                 // modal dialog would leave createShown false.
                 createShown = qobject_cast<CreateLogFileForm *>(&dialog) != nullptr;
                 dialog.reject();
             });
    EXPECT_TRUE(createShown);
    bool openShown = false;
    closedBy([&] { EXPECT_TRUE(forms.OpenLogFileForm(station, QDir::tempPath()).isEmpty()); },
             [&openShown](QDialog &dialog) {
                 openShown = qobject_cast<OpenLogFileForm *>(&dialog) != nullptr;
                 dialog.reject();
             });
    EXPECT_TRUE(openShown);
}

} // namespace
