// --run and --yes in the window: the commands run after the start-up, every box answers itself, and the
// exit status is the console's.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Writes a file under home, making its folders.
void writeFile(const QTemporaryDir &home, const QString &name, const QByteArray &content)
{
    // QFile does not make missing folders, so opening the file would fail without this.
    QDir().mkpath(QFileInfo(home.filePath(name)).path());
    QFile file(home.filePath(name));
    // A failed assertion leaves this helper but not the calling test, which goes on with the
    // failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The splash window is skipped, so the run starts at once.
const QByteArray kSettings = "[Settings]\nSkipSplash=1\n";

TEST(WindowRun, RunsItsCommandsAnsweredAndEndsWithTheExitStatus)
{
    QTemporaryDir home;
    writeFile(home, "config/Osvanti/Osvanti PV.ini", kSettings);
    // Under --yes no person is there to answer. A box that stayed open would keep the program
    // running until the 180 seconds are over, which runProgram reports as -1.
    const ProgramRun run =
        runProgram({"--run", "CreateLogFile,TrigLvl", "--yes", "--speed", "1000"}, {}, home.path(), 180000);
    ASSERT_NE(run.exitCode, -1) << "the window waited for an answer";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The log the dialog answered for holds the test's lines.
    const QFileInfoList logs = QDir(home.filePath("data/Osvanti PV/LOG420A")).entryInfoList({"PV*.log"}, QDir::Files);
    // Exactly one log: the dialog's answer made it, and the test wrote to it without starting
    // another. This must hold before first() is used.
    ASSERT_EQ(logs.size(), 1);
    QFile log(logs.first().filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.startsWith("Performance Verification of TDS 420A"));
    EXPECT_TRUE(text.contains("Trigger Level")) << text.toStdString();
}

TEST(WindowRun, ImportsTheLogTheConsoleMadeAndGoesOnWithIt)
{
    QTemporaryDir home;
    writeFile(home, "config/Osvanti/Osvanti PV.ini", kSettings);
    // The console run leaves a log with one finished test, the only one in this home, for the
    // window's AppendLogFile to find. The serial is given in lower case on purpose: the heading
    // below shows it as B0123.
    const ProgramRun console = runProgram(
        {"--console", "--log", "Night1", "--serial", "b0123", "--operator", "Bob", "--run", "Offset", "--yes"}, {},
        home.path());
    ASSERT_EQ(console.exitCode, 0) << console.out.toStdString() << console.err.toStdString();

    const ProgramRun window = runProgram({"--run", "AppendLogFile,Gain", "--yes", "--speed", "1000"}, {}, home.path(), 180000);
    ASSERT_EQ(window.exitCode, 0) << window.err.toStdString();
    const QString folder = home.filePath("data/Osvanti PV/LOG420A/");
    QFile log(folder + "Night1.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.startsWith("Performance Verification of TDS 420A, S/N: B0123\r\n"));
    // A second heading would mean that the window had begun a new log inside the old one.
    EXPECT_EQ(text.count("Performance Verification of"), 1);
    EXPECT_TRUE(text.contains("Operator: Bob\r\n"));
    // Gain's section must follow the console's Offset. If it were missing, indexOf() would give -1
    // on the right and the check would fail.
    EXPECT_LT(text.indexOf("Offset"), text.indexOf("DC Voltage Measurement"));
    QFile status(folder + "Night1.tst");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    // Nine places of three characters each: 1 in the first two, after Offset in the console and
    // Gain in the window, and 0 in the seven others. The window thus kept the console's mark when
    // it added its own.
    EXPECT_EQ(status.readAll(), " 1  1  0  0  0  0  0  0  0 ");
}

TEST(WindowRun, APersistentFaultEndsTheRunByItself)
{
    // The generator stays at one frequency: the same question comes back until the answers run out.
    QTemporaryDir home;
    writeFile(home, "config/Osvanti/Osvanti PV.ini", kSettings);
    writeFile(home, "bench.ini", "[Profile]\nBase=auto\n[Generator]\nStuckFrequency=1E6\n");

    const ProgramRun run = runProgram(
        {"--run", "BandWidth", "--yes", "--speed", "1000", "--bench", "sim:" + home.filePath("bench.ini")}, {},
        home.path(), 180000);
    // Two different endings: -1 is the runner's time-out, for a window that never stopped
    // answering, while 1 is the program's own status for a run that failed.
    ASSERT_NE(run.exitCode, -1) << "the window kept answering";
    EXPECT_EQ(run.exitCode, 1);
}

// The same commands run in the window and in the console on one home, and both must end with
// status 0. A form that stayed open would run into the 60 second limit.
TEST(WindowRun, EveryFormClosesItselfAndPrintingNeedsNoDialog)
{
    QTemporaryDir home;
    writeFile(home, "config/Osvanti/Osvanti PV.ini", kSettings);
    const QString pdf = home.filePath("report.pdf");
    const QStringList runs[] = {
        {"--run", "About"},
        {"--run", "ErrorLog"},
        {"--run", "Baltrix"},
        {"--run", "Offset,Print", "--printer", "pdf:" + pdf},
    };
    for (const QStringList &run : runs) {
        SCOPED_TRACE(run.join(' ').toStdString());
        const ProgramRun window = runProgram(run + QStringList{"--yes", "--speed", "1000"}, {}, home.path(), 60000);
        ASSERT_NE(window.exitCode, -1) << "a form waited for a person";
        // QStringList::contains compares whole entries, so this matches the single argument
        // "Offset,Print".
        if (run.contains("Offset,Print")) {
            // Read before the console run below, which prints to the same path and would otherwise
            // hide a window that printed nothing.
            QFile printed(pdf);
            ASSERT_TRUE(printed.open(QIODevice::ReadOnly)) << "the window printed without a dialog";
            EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
        }
        const ProgramRun console = runProgram(run + QStringList{"--yes", "--console"}, {}, home.path());
        EXPECT_EQ(window.exitCode, console.exitCode) << window.err.toStdString();
        EXPECT_EQ(window.exitCode, 0) << window.err.toStdString();
    }
}

} // namespace
