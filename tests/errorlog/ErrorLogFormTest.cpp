/*
 * Drives the error log viewer against a simulated oscilloscope whose log is preloaded through
 * benchWithLog. The form reads the log only once it is shown, so tests that need its contents pass
 * their checks to whileShown, which runs them inside the modal loop and then closes the form.
 * Answers to the form's questions must be queued before the click or menu command that raises
 * them.
 */
#include "errorlog/ui/ErrorLogForm.h"
#include "core/MessageFlags.h"
#include "support/KeyboardAndNames.h"
#include "ErrorLogBench.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// Copies the texts in list order, so a comparison also covers the sequence of the entries.
QStringList items(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Shows the form modally and runs check once it has read the log (its caption names the scope then);
// then closes it.
void whileShown(ErrorLogForm &form, const std::function<void()> &check)
{
    // The timer has to be started before exec, which blocks until the form closes; its ticks are
    // then handled by the form's own event loop.
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        // Ticks come every 5 ms, so after about a second the check runs even without the caption.
        // A form that never connects then fails its expectations and does not hang the run.
        if (form.windowTitle().contains(QLatin1String("Connected to")) || ++tries > 200) {
            // Stopped before the check, because a check may open further event loops, in which
            // another tick would start it a second time.
            poll.stop();
            check();
            form.FileExit->trigger();
        }
    });
    poll.start(5);
    form.exec();
}

} // namespace

TEST(ErrorLogForm, ReadsOnFirstShowingAndEnablesTheCommands)
{
    StartedBench s = benchWithLog({QStringLiteral("201 Acquisition fault"), QStringLiteral("202 Fan")});
    ErrorLogForm form(s.b.station());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Embedded Error Log Viewer"));
    // Before the first showing nothing has been read, so there is nothing to clear yet.
    EXPECT_FALSE(form.ClearErrorLog->isEnabled());
    whileShown(form, [&] {
        EXPECT_EQ(form.windowTitle(),
                  QStringLiteral("Embedded Error Log Viewer   -   Connected to TDS 420A @ GPIB Addr: 1"));
        EXPECT_EQ(items(form.List1), (QStringList{QStringLiteral("201 Acquisition fault"), QStringLiteral("202 Fan")}));
        EXPECT_EQ(form.Label1->text(), QStringLiteral(" 2 logged errors found."));
        for (const bool enabled : {form.ClearErrorLog->isEnabled(), form.ClearErrorLog0->isEnabled(),
                                   form.PrintErrorLog->isEnabled(), form.SendErrorLogToFile->isEnabled()})
            EXPECT_TRUE(enabled);
        EXPECT_EQ(QApplication::focusWidget(), form.ClearErrorLog);

        // "&Clear Error Log" with Yes twice: the scope's log is emptied and read again.
        s.b.op().queueAnswers({MessageFlags::Yes, MessageFlags::Yes});
        form.ClearErrorLog->click();
        EXPECT_EQ(form.List1->count(), 0);
        EXPECT_EQ(form.Label1->text(), QStringLiteral(" No logged errors found."));
        for (const bool enabled : {form.ClearErrorLog->isEnabled(), form.ClearErrorLog0->isEnabled(),
                                   form.PrintErrorLog->isEnabled(), form.SendErrorLogToFile->isEnabled()})
            EXPECT_FALSE(enabled);
    });
    // Opened again, it activates again.
    whileShown(form, [&] { EXPECT_EQ(form.Label1->text(), QStringLiteral(" No logged errors found.")); });
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Embedded Error Log Viewer   -   Connected to TDS 420A @ GPIB Addr: 1"));
}

TEST(ErrorLogForm, MenuClearWithNoKeepsTheLogAndRefreshReadsAgain)
{
    StartedBench s = benchWithLog({QStringLiteral("301 Fault")});
    ErrorLogForm form(s.b.station());
    whileShown(form, [&] {
        EXPECT_EQ(form.Label1->text(), QStringLiteral(" 1 logged error found."));
        // A single No is enough, as the first question already ends the command.
        s.b.op().queueAnswers({MessageFlags::No});
        form.ClearErrorLog0->trigger();
        EXPECT_EQ(form.List1->count(), 1);
        // Reading again shows that the entry is still in the scope and that the list is replaced,
        // not extended.
        form.RefreshList->click();
        EXPECT_EQ(items(form.List1), QStringList{QStringLiteral("301 Fault")});
    });
}

TEST(ErrorLogForm, AboutShowsTheViewersOwnBox)
{
    StartedBench s = benchWithLog({});
    ErrorLogForm form(s.b.station());
    // The command works without the form being shown; the bench records the caption of the box.
    form.About->trigger();
    EXPECT_EQ(s.b.forms().utilityAbouts(), QStringList{QStringLiteral("About embedded Error Log Viewer")});
}

TEST(ErrorLogForm, ScreenReaderNamesEveryControlAndTabReachesIt)
{
    // One entry is loaded so that the commands are enabled, since Tab passes over disabled
    // widgets.
    StartedBench s = benchWithLog({QStringLiteral("201 Acquisition fault")});
    ErrorLogForm form(s.b.station());
    whileShown(form, [&] {
        // The names are joined into one string, so a failure prints the controls concerned.
        EXPECT_EQ(KeyboardAndNames::unnamedControls(&form).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(KeyboardAndNames::unreachedByTab(&form).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(KeyboardAndNames::accessibleName(form.List1), QStringLiteral("Error Log"));
    });
}
