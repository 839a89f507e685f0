// The start-up window: each step of the bus start-up said before it runs, and Cancel ending the
// program at the next step as when no scope is found.
#include "program/MainProgram.h"
#include "program/ui/StartUpWindow.h"
#include "support/BenchStation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TEST(StartUpWindow, SaysEachStepOfTheStartUpInOrder)
{
    BenchStation b("auto");
    // The window is told the number of steps beforehand. The bar must stand at its maximum after
    // the eighth and last step, so a constant larger than the number of steps said would leave it
    // short.
    StartUpWindow window(kStartUpSteps);
    window.show();
    QStringList said;
    // The callback both records the text and hands back what window.step returns, because FormLoad
    // learns from that value whether to go on.
    FormLoad(b.station(), {}, [&](const QString &what) {
        said.append(what);
        return window.step(what);
    });
    EXPECT_EQ(said, (QStringList{"Looking for instruments: listeners at addresses 0 to 30", "Looking for the oscilloscope",
                                 "Looking for the attenuator", "Looking for the calibration generator",
                                 "Looking for the calibrator", "Looking for the signal generator",
                                 "Looking for the scanners", "Identifying the oscilloscope"}));
    EXPECT_EQ(window.StepProgress->value(), window.StepProgress->maximum());
    EXPECT_EQ(window.StepText->text(), said.last());
    EXPECT_NE(b.station().scope.ScopeDevice, 0);
    for (QWidget *named : {static_cast<QWidget *>(window.StepText), static_cast<QWidget *>(window.StepProgress)})
        EXPECT_FALSE(named->accessibleName().isEmpty());
    // Qt gives a widget the focus only in an active window, so the check is waived where the
    // desktop or test platform did not activate this one.
    EXPECT_TRUE(window.CancelButton->hasFocus() || !window.isActiveWindow());
}

TEST(StartUpWindow, CancelEndsTheProgramAtTheNextStepAsWhenNoScopeIsFound)
{
    struct Case
    {
        const char *how;
        int cancelAfter;  // steps said before the cancel
    };
    for (const Case c : {Case{"button", 1}, Case{"Escape", 3}}) {
        SCOPED_TRACE(c.how);
        BenchStation b("auto");
        StartUpWindow window(kStartUpSteps);
        window.show();
        int steps = 0;
        const auto step = [&](const QString &what) {
            // The cancel falls inside the call after the last undisturbed one: with cancelAfter 1
            // the button is clicked during the second call, before window.step is asked, so that
            // same call must already refuse.
            if (++steps == c.cancelAfter + 1) {
                if (QLatin1String(c.how) == QLatin1String("button")) {
                    window.CancelButton->click();
                } else {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    // sendEvent delivers the key at once, so the window has handled Escape before
                    // its step method is called below.
                    QCoreApplication::sendEvent(&window, &escape);
                }
            }
            return window.step(what);
        };
        try {
            FormLoad(b.station(), {}, step);
            // Reached only when FormLoad returns normally. A cancelled start-up has to leave it by
            // the ProgramEnded exception, with code 1.
            ADD_FAILURE() << "the start-up went on";
        } catch (const ProgramEnded &ended) {
            EXPECT_EQ(ended.code, 1);
        }
        // An exact count shows that no further step was begun after the refusal: four calls for
        // the Escape case, the fourth being the refused one.
        EXPECT_EQ(steps, c.cancelAfter + 1);
        EXPECT_TRUE(window.cancelled());
        EXPECT_FALSE(window.CancelButton->isEnabled());
        // Nothing was asked: the person's cancel needs no box.
        EXPECT_TRUE(b.op().questions().isEmpty());
    }
}
