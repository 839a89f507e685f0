// The windows as a technician meets them: on an X server of their own (Xvfb) under a real window manager
// (openbox, with its default configuration), at 96, 144 and 192 dpi. The parent case starts the server
// and the window manager, runs this program again on that display for the window cases, and stops them.
// The screenshots go to the build's artefacts.
#include "framework/MessageFlags.h"
#include "framework/TestCatalogue.h"
#include "framework/TestState.h"
#include "framework/ui/MainForm.h"
#include "framework/ui/MessBox.h"
#include "support/StartedBench.h"
#include "verification/DelayedTrigDialog.h"
#include "verification/TriggerSensitivity.h"
#include "verification/ui/DlydTrigManualForm.h"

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
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <cmath>
#include <memory>
#include <optional>

#ifndef OSVANTI_ARTEFACTS_DIR
#define OSVANTI_ARTEFACTS_DIR "artefacts"
#endif

namespace {

const char *const kChildVariable = "OSVANTI_SCREENSHOT_CHILD";
const char *const kSuffixVariable = "OSVANTI_SCREENSHOT_SUFFIX";

QString artefactsDir()
{
    const QString dir = QStringLiteral(OSVANTI_ARTEFACTS_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// ---- The parent: an X server and a window manager of the test's own ------------------------------

// Runs a program to its end (bounded) and returns its standard output.
QString runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(5000)) {
        tool.kill();
        tool.waitForFinished(1000);
        return {};
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

bool waitUntil(const std::function<bool()> &condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

// One X display with openbox on it, stopped when the object goes.
class Desktop
{
public:
    explicit Desktop(const QString &screen)
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        // openbox reads the system's default configuration, never the user's own.
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        // The server chooses a display nobody uses (also where another system's server holds the number
        // without a file here) and tells which; it is written to a file by the shell that starts it.
        const QString numberFile = m_home.filePath(QStringLiteral("display"));
        for (QProcess *process : {&m_server, &m_windowManager}) {
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QProcess::nullDevice());
        }
        m_server.start(QStringLiteral("sh"),
                       {QStringLiteral("-c"),
                        QStringLiteral("exec Xvfb -displayfd 3 -screen 0 %1 -nolisten tcp 3>\"$0\"").arg(screen), numberFile});
        const auto number = [&numberFile] {
            QFile file(numberFile);
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
        };
        if (!m_server.waitForStarted(5000) || !waitUntil([&number] { return !number().isEmpty(); }, 30000)) {
            m_problem = QStringLiteral("Xvfb did not start");
            return;
        }
        m_display = QLatin1Char(':') + number();
        m_environment.insert(QStringLiteral("DISPLAY"), m_display);
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + m_display.mid(1);
        const auto serverAnswers = [this, &socket] {
            return QFile::exists(socket)
                && !runTool(QStringLiteral("xprop"), {QStringLiteral("-root")}, m_environment).isEmpty();
        };
        if (!waitUntil(serverAnswers, 30000)) {
            m_problem = QStringLiteral("Xvfb %1 does not answer").arg(m_display);
            return;
        }
        m_windowManager.setProcessEnvironment(m_environment);
        m_windowManager.start(QStringLiteral("openbox"), {});
        if (!m_windowManager.waitForStarted(5000)) {
            m_problem = QStringLiteral("openbox did not start");
            return;
        }
        // The window manager is ready once it has announced itself and its theme on the root window; a
        // window mapped earlier may go unframed.
        m_ready = waitUntil(
            [this] {
                const QString root = runTool(QStringLiteral("xprop"), {QStringLiteral("-root")}, m_environment);
                return root.contains(QLatin1String("_NET_SUPPORTING_WM_CHECK")) && root.contains(QLatin1String("_OB_THEME"));
            },
            60000);
        QThread::msleep(500);
        if (!m_ready)
            m_problem = QStringLiteral("openbox on %1 did not announce itself").arg(m_display);
    }
    ~Desktop()
    {
        for (QProcess *process : {&m_windowManager, &m_server}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
    }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    bool ready() const { return m_ready; }
    QString problem() const { return m_problem; }
    const QProcessEnvironment &environment() const { return m_environment; }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QString m_display;
    QProcess m_server;
    QProcess m_windowManager;
    bool m_ready = false;
    QString m_problem;
};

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
};

TEST(ScreenshotTest, WindowsUnderARealWindowManager)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs the window cases itself";
    ASSERT_TRUE(toolsPresent()) << "Xvfb, openbox, xprop, xwininfo and xdotool are installed by scripts/setup.sh";
    const Scale scales[] = {{"1", "1280x1024x24", ""}, {"1.5", "1920x1600x24", "-144dpi"}, {"2", "2560x2048x24", "-192dpi"}};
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
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ScreenshotWindows.*")});
        ASSERT_TRUE(child.waitForStarted(5000));
        if (!child.waitForFinished(180000)) {
            child.kill();
            child.waitForFinished(2000);
        }
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
        for (const char *name : {"mainwindow", "messagebox", "delayedtrig"})
            EXPECT_TRUE(QFile::exists(QStringLiteral("%1/%2%3.png").arg(artefactsDir(), QLatin1String(name),
                                                                        QLatin1String(scale.suffix))))
                << name;
    }
}

// ---- The child: the program's windows on that display ----------------------------------------------

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Where the window's own area is on the screen, as the X server reports it (xwininfo), in device pixels.
QRect clientOnScreen(const QWidget *window)
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())},
                                 QProcessEnvironment::systemEnvironment());
    const auto field = [&info](const char *name) {
        const qsizetype at = info.indexOf(QLatin1String(name));
        return at < 0 ? -1 : info.mid(at + qsizetype(qstrlen(name))).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    };
    return {field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:")};
}

// The window manager's frame around the window, in the program's coordinates: the window's area as the
// X server has it, grown by the frame extents the window manager sets on it (_NET_FRAME_EXTENTS). None
// while the window manager has not framed it.
std::optional<QRect> frameOf(const QWidget *window)
{
    const QString extents =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_FRAME_EXTENTS")},
                QProcessEnvironment::systemEnvironment());
    const QStringList values = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QRect client = clientOnScreen(window);
    if (values.size() != 4 || client.width() <= 0 || values[2].trimmed().toInt() <= 0)
        return std::nullopt;
    const double ratio = window->devicePixelRatio();
    const auto logical = [ratio](int device) { return static_cast<int>(std::lround(device / ratio)); };
    const int left = values[0].trimmed().toInt();
    const int right = values[1].trimmed().toInt();
    const int top = values[2].trimmed().toInt();
    const int bottom = values[3].trimmed().toInt();
    return QRect(logical(client.x() - left), logical(client.y() - top), logical(client.width() + left + right),
                 logical(client.height() + top + bottom));
}

// Shows the window and waits until the window manager has framed it; active when the manager agrees.
bool showFramed(QWidget *window)
{
    window->show();
    window->raise();
    settle(100);
    // As a pager asks it, so that the window manager does not refuse it as stolen focus.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window->winId())},
            QProcessEnvironment::systemEnvironment());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000 && !frameOf(window))
        settle(100);
    settle(300);
    return frameOf(window).has_value();
}

// The screen's pixels of a rectangle in the program's coordinates, in device pixels.
QImage grab(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The part of a title bar where the title's text is drawn: what differs from the same bar untitled.
std::optional<QImage> titleInk(QWidget *window, const QString &title, QImage *bar = nullptr)
{
    const std::optional<QRect> framed = frameOf(window);
    if (!framed) {
        ADD_FAILURE() << "not framed by the window manager";
        return std::nullopt;
    }
    const QRect frame = *framed;
    const int titleHeight =
        static_cast<int>(std::lround(clientOnScreen(window).top() / window->devicePixelRatio())) - frame.top();
    if (frame.width() <= 0 || titleHeight <= 2) {
        ADD_FAILURE() << "no title bar: frame " << frame.width() << " wide, title bar " << titleHeight << " high";
        return std::nullopt;
    }
    const QRect barRect(frame.x(), frame.y(), frame.width(), titleHeight);
    // The window manager redraws the bar when the title changes: wait until the bar shows the change
    // and stays the same.
    const auto settledBar = [&barRect](const QImage &before) {
        QImage last = grab(barRect);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            settle(150);
            const QImage now = grab(barRect);
            if (now == last && now != before)
                return now;
            last = now;
        }
        return last;
    };
    const QImage start = grab(barRect);
    window->setWindowTitle(QStringLiteral(" "));
    const QImage untitled = settledBar(start);
    window->setWindowTitle(title);
    const QImage titled = settledBar(untitled);
    if (bar)
        *bar = titled;
    int left = titled.width();
    int right = -1;
    int top = titled.height();
    int bottom = -1;
    for (int y = 0; y < titled.height(); ++y)
        for (int x = 0; x < titled.width(); ++x)
            if (titled.pixel(x, y) != untitled.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left) {
        ADD_FAILURE() << "the title bar did not change with the title";
        return std::nullopt;
    }
    return titled.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
}

// The title as the window manager draws it in a window far wider than it needs.
std::optional<QImage> referenceInk(const QString &title, Qt::WindowFlags flags)
{
    QDialog wide(nullptr, flags);
    wide.setFixedSize(QGuiApplication::primaryScreen()->availableGeometry().width() * 3 / 4, 60);
    if (!showFramed(&wide)) {
        ADD_FAILURE() << "the reference window got no frame";
        return std::nullopt;
    }
    auto ink = titleInk(&wide, title);
    wide.hide();
    settle(300);
    return ink;
}

// The title drawn in the window is the whole title, as drawn where there is room to spare.
void expectWholeTitle(QWidget *window, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    const QString title = window->windowTitle();
    ASSERT_TRUE(showFramed(window));
    QImage bar;
    const auto drawn = titleInk(window, title, &bar);
    bar.save(QStringLiteral("%1/%2-titlebar%3.png").arg(artefactsDir(), name, qEnvironmentVariable(kSuffixVariable)));
    if (!drawn) {
        grab(QGuiApplication::primaryScreen()->geometry())
            .save(QStringLiteral("%1/%2-failed%3.png").arg(artefactsDir(), name, qEnvironmentVariable(kSuffixVariable)));
        ADD_FAILURE() << "no title found in the frame at " << window->frameGeometry().x() << ","
                      << window->frameGeometry().y();
    }
    const auto whole = referenceInk(title, window->windowFlags());
    ASSERT_TRUE(drawn.has_value());
    ASSERT_TRUE(whole.has_value());
    // Drawn whole, the title takes the room it takes where there is plenty; cut, it is narrower.
    EXPECT_LE(std::abs(drawn->width() - whole->width()), 1) << title.toStdString();
    EXPECT_LE(std::abs(drawn->height() - whole->height()), 1) << title.toStdString();
    ASSERT_TRUE(showFramed(window));
}

// The window manager's frame of the window lies on the screen's working area.
bool onScreen(const QWidget *window, const QRect &area)
{
    const std::optional<QRect> frame = frameOf(window);
    return frame && area.contains(*frame);
}

void saveShot(const QWidget *window, const QString &name)
{
    const std::optional<QRect> frame = frameOf(window);
    ASSERT_TRUE(frame.has_value());
    const QImage shot = grab(*frame);
    EXPECT_TRUE(shot.save(QStringLiteral("%1/%2%3.png").arg(artefactsDir(), name, qEnvironmentVariable(kSuffixVariable))));
}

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
    t.b.forms().setDelayedTrigHandler([&](DelayedTrigDialog &dialog) {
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
        EXPECT_TRUE(window.Cancel->isDefault());
        for (const QLabel *label : window.Label1)
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        saveShot(&window, QStringLiteral("delayedtrig"));
        window.hide();
    });
    TrigSensitivity(station);
    ASSERT_TRUE(shown);
    EXPECT_EQ(form.StatusList->count(), TestState::TestCount);

    // The end-of-test box, whose title a narrow box cut short.
    MessBox box(QStringLiteral("Test Failed.              \n\nDisconnect all input signals."), 64,
                QStringLiteral("Edge Trigger Sensitivity & AUX / End of Test"), &form);
    box.centreOver(&form);
    expectWholeTitle(&box, QStringLiteral("messagebox"));
    EXPECT_TRUE(onScreen(&box, area));
    saveShot(&box, QStringLiteral("messagebox"));
    box.hide();
}

} // namespace
