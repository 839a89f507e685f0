// The windows as a technician meets them: on an X server of their own (Xvfb) under a real window manager
// (openbox, with its default configuration), at 96, 144 and 192 dpi. The parent case starts the server
// and the window manager, runs this program again on that display for the window cases, and stops them.
// The screenshots go to the build's artefacts.
#include "core/MessageFlags.h"
#include "station/TestCatalogue.h"
#include "station/TestState.h"
#include "program/ui/MainForm.h"
#include "program/ui/MessBox.h"
#include "core/ui/WindowGuard.h"
#include "support/StartedBench.h"
#include "verification/DelayedTrigDialog.h"
#include "verification/TriggerSensitivity.h"
#include "program/ui/DlydTrigManualForm.h"
#include "Desktop.h"
#include "WindowProbe.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// ---- The parent: an X server and a window manager of the test's own ------------------------------

bool toolsPresent()
{
    for (const char *tool : {"Xvfb", "openbox", "xprop", "xwininfo", "xdotool"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    return true;
}

struct Scale
{
    const char *factor;   // QT_SCALE_FACTOR, as 96, 144 and 192 dpi
    const char *screen;
    const char *suffix;
    const char *cases;    // the window cases run on this display
    QStringList shots;    // the screenshots they leave
};

const QStringList kEveryShot{"mainwindow",     "messagebox", "delayedtrig", "baltrix-reply", "baltrix-help",
                             "errorlog-about", "about-box",  "history",     "logfile",       "long-message",
                             "laboratory",     "standards"};

TEST(ScreenshotTest, WindowsUnderARealWindowManager)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs the window cases itself";
    ASSERT_TRUE(toolsPresent()) << "Xvfb, openbox, xprop, xwininfo and xdotool are installed by scripts/setup.sh";
    const Scale scales[] = {
        {"1", "1280x1024x24", "", "ScreenshotWindows.*", kEveryShot},
        {"1.5", "1920x1600x24", "-144dpi", "ScreenshotWindows.*", kEveryShot},
        {"2", "2560x2048x24", "-192dpi", "ScreenshotWindows.*", kEveryShot},
        // A laptop's screen at 144 dpi: the history window and the log dialog still fit.
        {"1.5", "1600x1000x24", "-144dpi-small", "ScreenshotWindows.TheHistory*:ScreenshotWindows.TheLog*",
         {"history", "logfile", "long-message"}},
    };
    for (const Scale &scale : scales) {
        SCOPED_TRACE(scale.factor);
        // A busy machine may keep a fresh server from its window manager for long: another display then.
        std::unique_ptr<Desktop> desktop;
        for (int attempt = 0; attempt < 3 && !(desktop && desktop->ready()); ++attempt)
            desktop = std::make_unique<Desktop>(QLatin1String(scale.screen));
        ASSERT_TRUE(desktop->ready()) << desktop->problem().toStdString();
        QProcessEnvironment environment = desktop->environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(scale.factor));
        environment.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
        environment.insert(QLatin1String(kSuffixVariable), QLatin1String(scale.suffix));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(scale.cases)});
        ASSERT_TRUE(child.waitForStarted(5000));
        if (!child.waitForFinished(180000)) {
            child.kill();
            child.waitForFinished(2000);
        }
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ]"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String("[  FAILED  ]"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String("[  SKIPPED ]"))) << output.toStdString();
        for (const QString &name : scale.shots)
            EXPECT_TRUE(QFile::exists(QStringLiteral("%1/%2%3.png").arg(artefactsDir(), name, QLatin1String(scale.suffix))))
                << name.toStdString();
    }
}

// ---- The child: the program's windows on that display ----------------------------------------------

using Adjust = StartedBench::Adjust;

Adjust olderFirmware()
{
    return [](BenchProfile &p) {
        p.set("Scope", "Model", "420");
        p.set("Scope", "Firmware", "2.5");
    };
}

TEST(ScreenshotWindows, MainWindowDuringATestTheMessageBoxAndTheDelayedTriggerDialog)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by ScreenshotTest on its own display";
    // A manual bench with an older TDS 420: the delayed trigger levels are set in the dialog.
    // Every window gets what the program gives it.
    WindowGuard guard;
    QCoreApplication::instance()->installEventFilter(&guard);
    const auto uninstall = qScopeGuard([&guard] { QCoreApplication::instance()->removeEventFilter(&guard); });
    StartedBench t(QStringLiteral("manual"), 0, olderFirmware());
    Station &station = t.b.station();
    MainForm form;
    station.setView(&form);
    form.setScopeLabel(QStringLiteral("TDS 420, F/W: v2.5"));
    form.setTitle(station.app.MainCaption);
    TestStatusUpdate(station);
    ShowTestStatus(station);
    PrintScreen(station, QStringLiteral("earlier result"));
    ASSERT_TRUE(showFramed(&form));
    const QRect area = form.screen()->availableGeometry();

    bool shown = false;
    t.b.forms().setDelayedTrigHandler([&](DelayedTrigControls &dialog) {
        if (shown)
            return;
        shown = true;
        // The main window while the test runs: its results so far, the panel locked, "Exit Test" open.
        settle(200);
        EXPECT_FALSE(form.ClearTests2->isEnabled());
        EXPECT_TRUE(form.ExitTestButton->isEnabled());
        saveShot(&form, QStringLiteral("mainwindow"));
        EXPECT_TRUE(onScreen(&form, area));

        DlydTrigManualForm window(dialog, &form);
        expectWholeTitle(&window, QStringLiteral("delayedtrig"));
        EXPECT_TRUE(onScreen(&window, area));
        expectCentredOver(&window, &form, QStringLiteral("delayed-trigger dialog"));
        EXPECT_FALSE(window.Cancel->isDefault());
        for (const QLabel *label : window.Label1)
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        saveShot(&window, QStringLiteral("delayedtrig"));
        window.hide();
    });
    TrigSensitivity(station);
    ASSERT_TRUE(shown);
    EXPECT_EQ(form.StatusList->count(), TestState::kTestCount);

    // The end-of-test box, whose title a narrow box cut short.
    MessBox box(QStringLiteral("Test Failed.              \n\nDisconnect all input signals."), 64,
                QStringLiteral("Edge Trigger Sensitivity & AUX / End of Test"), &form);
    box.centreOver(&form);
    expectWholeTitle(&box, QStringLiteral("messagebox"));
    EXPECT_TRUE(onScreen(&box, area));
    expectCentredOver(&box, &form, QStringLiteral("message box"));
    saveShot(&box, QStringLiteral("messagebox"));
    box.hide();
}

} // namespace
