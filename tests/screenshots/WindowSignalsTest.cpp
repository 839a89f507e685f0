// The window ends cleanly on SIGTERM, SIGINT and SIGHUP (a logout) whatever it is doing: idle, with a
// test running, with a message box open and with a dialog open. The run it was in is kept once, the exit
// status is 128 + the signal, and nothing is said that did not happen. On an X server of the test's own
// under a real window manager.
#include "Desktop.h"
#include "WindowProbe.h"
#include "app/ProgramRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace {

// A window of this name is showing.
std::function<bool()> shown(const QProcessEnvironment &environment, const QString &name)
{
    return [environment, name] {
        return !runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), name},
                        environment)
                    .trimmed()
                    .isEmpty();
    };
}

bool journalBegun(const QString &home)
{
    return !QDir(home + QStringLiteral("/data/Osvanti PV/spool")).entryList({QStringLiteral("*.journal")}, QDir::Files).isEmpty();
}

struct State
{
    const char *name;
    QStringList arguments;
    // True once the window is in the state (polled).
    std::function<bool(const QProcessEnvironment &, const QString &home)> reached;
    bool testRunning;
};

// The window states a signal may come in; each is a case of its own, so they run side by side.
constexpr int kStates = 4;

const State &stateAt(int index)
{
    // --yes keeps each box and dialog open for a second before it answers: the signal comes inside it.
    static const State states[] = {
        {"idle",
         {"--yes"},
         [](const QProcessEnvironment &env, const QString &) {
             if (!shown(env, "Osvanti Performance Verification.*Auto")())
                 return false;
             QThread::msleep(2500);   // the start-up's boxes answered and gone
             return true;
         },
         false},
        {"a test running",
         {"--yes", "--speed", "5", "--run", "Offset", "--serial", "B0077"},
         [](const QProcessEnvironment &, const QString &home) { return journalBegun(home); },
         true},
        {"a box open", {"--yes"}, [](const QProcessEnvironment &env, const QString &) {
             return shown(env, "Auto mode possible")();
         }, false},
        {"a dialog open", {"--yes", "--run", "FSeq"}, [](const QProcessEnvironment &env, const QString &) {
             return shown(env, "Calibration Details")();
         }, false},
    };
    static_assert(std::size(states) == kStates);
    return states[index];
}

std::string stateName(const ::testing::TestParamInfo<int> &info)
{
    static const char *const names[] = {"Idle", "ATestRunning", "ABoxOpen", "ADialogOpen"};
    static_assert(std::size(names) == kStates);
    return names[info.param];
}

class WindowSignals : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST_P(WindowSignals, EachSignalEndsTheWindowCleanly)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "starts its own display";
    for (const char *tool : {"Xvfb", "openbox", "xprop", "xdotool"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) << tool;
    std::unique_ptr<Desktop> desktop;
    for (int attempt = 0; attempt < 3 && !(desktop && desktop->ready()); ++attempt)
        desktop = std::make_unique<Desktop>(QStringLiteral("1280x1024x24"));
    ASSERT_TRUE(desktop->ready()) << desktop->problem().toStdString();

    const State &state = stateAt(GetParam());
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(std::string(state.name) + " " + std::to_string(signal));
        QTemporaryDir home;
        ASSERT_TRUE(writeSkipSplash(home.path()));
        QProcessEnvironment environment = programEnvironment(home.path());
        for (const QString &name : {QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY")})
            if (desktop->environment().contains(name))
                environment.insert(name, desktop->environment().value(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(OSVANTI_PV_BINARY, state.arguments);
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return state.reached(environment, home.path()); }, 60000))
            << program.readAllStandardError().toStdString();
        QThread::msleep(200);
        ASSERT_EQ(program.state(), QProcess::Running);
        QElapsedTimer ending;
        ending.start();
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_LT(ending.elapsed(), 2000);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(program.exitCode(), 128 + signal) << err.toStdString();
        for (const char *untrue : {"did not answer", "driver", "QSQLITE"})
            EXPECT_FALSE(err.contains(QLatin1String(untrue))) << err.toStdString();
        if (!state.testRunning)
            continue;
        // The test it stopped is stored once, now or at the next start.
        ASSERT_EQ(runProgram({"--console", "--yes", "--run", "ShowTestStatus"}, {}, home.path()).exitCode, 0);
        const QString database = home.filePath("data/Osvanti PV/results.sqlite");
        EXPECT_EQ(storedValue(database, "SELECT COUNT(*) FROM runs"), "1");
        EXPECT_EQ(storedValue(database, "SELECT verdict FROM tests"), "STOPPED");
        EXPECT_EQ(storedValue(database, "SELECT scope_serial FROM runs"), "B0077");
    }
}

INSTANTIATE_TEST_SUITE_P(States, WindowSignals, ::testing::Range(0, kStates), stateName);
