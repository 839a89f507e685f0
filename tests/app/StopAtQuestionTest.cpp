// A console waiting for its answer ends at once on SIGTERM, SIGINT and SIGHUP (and on Ctrl+C in a
// terminal), with its exit status saying which, and the run it was in kept.
#include "ProgramRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Well within the 2 s every stop has; a question has nothing to wait for at all.
constexpr qint64 kAtOnceMs = 1000;

// Reads the output until text is seen after the offset from.
bool waitForOutput(QProcess &program, QByteArray *seen, const QByteArray &text, qsizetype from = 0)
{
    QElapsedTimer clock;
    clock.start();
    while (seen->indexOf(text, from) < 0 && clock.elapsed() < 30000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        seen->append(program.readAllStandardOutput());
    }
    return seen->indexOf(text, from) >= 0;
}

struct Question
{
    const char *name;
    QStringList arguments;
    QByteArray answers;     // typed before the question the signal comes at
    QByteArray reached;     // shown once the program waits at that question
    bool inTest;            // the question is inside a test, whose record is kept
};

} // namespace

TEST(StopAtQuestion, EachSignalEndsAWaitingQuestionAtOnce)
{
    const Question questions[] = {
        {"the start-up's question", {"--console", "--run", "Offset"}, {}, "[Yes] [No] [Cancel] ? ", false},
        {"a question inside a test", {"--console", "--bench", "sim:manual", "--run", "Offset", "--serial", "B0042"},
         "OK\nOK\n", "== Offset", true},
    };
    for (const Question &question : questions) {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(question.name) + " " + std::to_string(signal));
            QTemporaryDir home;
            QProcess program;
            program.setProcessEnvironment(programEnvironment(home.path()));
            program.start(OSVANTI_PV_BINARY, question.arguments);
            ASSERT_TRUE(program.waitForStarted());
            program.write(question.answers);
            QByteArray seen;
            ASSERT_TRUE(waitForOutput(program, &seen, question.reached)) << seen.toStdString();
            // Waiting at the question after it: standard input stays open, nothing more is typed.
            ASSERT_TRUE(waitForOutput(program, &seen, "? ", seen.indexOf(question.reached))) << seen.toStdString();
            QThread::msleep(200);
            QElapsedTimer ending;
            ending.start();
            ::kill(static_cast<pid_t>(program.processId()), signal);
            ASSERT_TRUE(program.waitForFinished(10000));
            EXPECT_LT(ending.elapsed(), kAtOnceMs);
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 128 + signal);
            const QString err = QString::fromUtf8(program.readAllStandardError());
            EXPECT_FALSE(err.contains("did not answer")) << err.toStdString();
            if (!question.inTest)
                continue;
            // The test it stopped is kept, and stored once at the next start.
            ASSERT_EQ(runProgram({"--console", "--yes", "--run", "ShowTestStatus"}, {}, home.path()).exitCode, 0);
            const QString database = home.filePath("data/Osvanti PV/results.sqlite");
            EXPECT_EQ(storedValue(database, "SELECT COUNT(*) FROM runs"), "1");
            EXPECT_EQ(storedValue(database, "SELECT verdict FROM tests"), "STOPPED");
            EXPECT_EQ(storedValue(database, "SELECT scope_serial FROM runs"), "B0042");
        }
    }
}

// Ctrl+C typed in the program's terminal: the terminal sends SIGINT, and the question ends at once.
TEST(StopAtQuestion, CtrlCInATerminalEndsTheQuestionAtOnce)
{
    QTemporaryDir home;
    // Made before the fork: the child only execs.
    std::vector<QByteArray> settings;
    for (const QString &entry : programEnvironment(home.path()).toStringList())
        settings.push_back(entry.toLocal8Bit());
    std::vector<char *> environment;
    for (QByteArray &entry : settings)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    char program[] = OSVANTI_PV_BINARY;
    char console[] = "--console";
    char run[] = "--run";
    char offset[] = "Offset";
    char *arguments[] = {program, console, run, offset, nullptr};
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execve(program, arguments, environment.data());
        ::_exit(127);
    }
    QByteArray seen;
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains("[Yes] [No] [Cancel] ? ") && clock.elapsed() < 30000) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, n);
        }
    }
    ASSERT_TRUE(seen.contains("[Yes] [No] [Cancel] ? ")) << seen.toStdString();
    QThread::msleep(200);
    QElapsedTimer ending;
    ending.start();
    ASSERT_EQ(::write(master, "\x03", 1), 1);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && ending.elapsed() < 10000) {
        // The terminal's output is read on, so the program never waits to write it.
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char buffer[4096];
            if (::read(master, buffer, sizeof buffer) <= 0)
                QThread::msleep(10);
        }
    }
    const qint64 took = ending.elapsed();
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::close(master);
    ASSERT_EQ(ended, child);
    EXPECT_LT(took, kAtOnceMs);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
}

// A signal ends the run, but its record could be kept nowhere (no spool, no database): the exit status
// says the record was lost, not that it was kept.
TEST(StopStatus, ASignalWhoseRecordCouldNotBeKeptExitsWithThree)
{
    QTemporaryDir home;
    // A file where the spool folder should be, and a database that refuses every connection.
    ASSERT_TRUE(QDir().mkpath(home.filePath("data/Osvanti PV")));
    QFile blocker(home.filePath("data/Osvanti PV/spool"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(QDir().mkpath(home.filePath("config/Osvanti")));
    QFile settings(home.filePath("config/Osvanti/Osvanti PV.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\nResultsDatabase=postgresql://nobody@127.0.0.1:1/none\n");
    settings.close();
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.path()));
    program.start(OSVANTI_PV_BINARY, {"--console", "--yes", "--speed", "5", "--run", "Offset"});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(program, &seen, "== Offset")) << seen.toStdString();
    QThread::msleep(300);
    QElapsedTimer ending;
    ending.start();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_LT(ending.elapsed(), 2000);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 3) << err.toStdString();
    EXPECT_TRUE(err.contains("The result record could not be kept")) << err.toStdString();
    EXPECT_FALSE(err.contains("Unknown error")) << err.toStdString();
}
