// The console front end as a tool: answers piped all at once, a log named on the command line, the
// transcript as a report, and the command line's checks.
#include "ProgramRun.h"

#include "core/DataFolders.h"
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

ProgramRun runIn(const QString &home, const QStringList &arguments, const QByteArray &input = {},
                 int timeoutMs = 120000)
{
    return runProgram(arguments, input, home, timeoutMs);
}

QString logFolder(const QString &home)
{
    return home + "/data/Osvanti PV/LOG420A";
}

QString readLatin1(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

TEST(ConsoleAnswers, PipedAllAtOnceEachReachTheirQuestion)
{
    QTemporaryDir home;
    // Auto mode, the cabling note, a log for the sequence, its folder, then the dialog's four fields,
    // then the self calibration.
    const ProgramRun run = runIn(home.path(), {"--console", "--run", "FSeq"},
                          "Yes\nOK\nYes\nYes\nYes\nSN123\nMYLOG\nAlice\nNone\nYes\n");
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Full Sequence Passed.")) << run.out.toStdString();
    const QString log = readLatin1(logFolder(home.path()) + "/MYLOG.log");
    ASSERT_FALSE(log.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(log.startsWith("Performance Verification of TDS 420A, S/N: SN123\r\n"));
    EXPECT_TRUE(log.contains("Operator: Alice\r\n"));
    EXPECT_TRUE(log.contains("Comments: None\r\n"));
    EXPECT_EQ(readLatin1(logFolder(home.path()) + "/MYLOG.tst"), " 1  1  1  1  1  1  1  1  1 ");
}

TEST(ConsoleLogOption, ARefusedNameStopsBeforeAnythingRuns)
{
    QTemporaryDir home;
    struct Case
    {
        QStringList arguments;
        const char *message;
    };
    const Case cases[] = {
        {{"--log", "night.log"}, "Logfile Name must be without extension."},
        {{"--log", "a/b"}, "Logfile Name contains illegal character: /."},
        {{"--log", "Nineteen-Character1"}, "Logfile Name has at most 18 characters."},
        {{"--log"}, "--log needs a value."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramRun run = runIn(home.path(), QStringList{"--console", "--run", "Offset", "--yes"} + c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("Offset")) << run.out.toStdString();
    }
    EXPECT_FALSE(QDir(logFolder(home.path())).exists());

    // A log the person then declines to overwrite: the run does not start without it.
    ASSERT_EQ(runIn(home.path(), {"--console", "--log", "Twice", "--yes"}).exitCode, 0);
    const ProgramRun declined = runIn(home.path(), {"--console", "--log", "Twice", "--run", "Offset"}, "Yes\nOK\nNo\n");
    EXPECT_EQ(declined.exitCode, 2);
    EXPECT_TRUE(declined.err.contains("the log \"Twice\" was not created.")) << declined.err.toStdString();
    EXPECT_FALSE(declined.out.contains("Test Passed.")) << declined.out.toStdString();
}

TEST(ConsoleTranscript, CarriesTheScopeTheTitleAndTheStatusPanel)
{
    QTemporaryDir home;
    const ProgramRun run = runIn(home.path(), {"--console", "--run", "ShowTestStatus,Offset", "--yes"});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("-- TDS 420A, F/W: v")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("== Osvanti Performance Verification, v2.04 - Feb 2025 / QX"));
    // Shown on demand before the test, and once more at the end of the run.
    const qsizetype before = run.out.indexOf("Test Status:");
    const qsizetype after = run.out.lastIndexOf("Test Status:");
    ASSERT_GE(before, 0);
    EXPECT_LT(before, run.out.indexOf("Test Passed."));
    EXPECT_GT(after, run.out.indexOf("Test Passed."));
    const QString panel = run.out.mid(after);
    EXPECT_TRUE(panel.contains("\n" + QString(25, ' ') + "Offset - PASS\n")) << panel.toStdString();
    EXPECT_TRUE(panel.contains("\n Edge Trigger Sensitivity & AUX - N/A\n")) << panel.toStdString();
    EXPECT_TRUE(panel.contains("Pass: 1   Fail: 0   N/A: 8   Log File: N/A")) << panel.toStdString();
}

TEST(CommandLineInputs, SpeedOutsideASaneRangeIsRefused)
{
    QTemporaryDir home;
    for (const char *speed : {"inf", "-inf", "nan", "1e-300", "0", "-2", "1e300", "ten"}) {
        SCOPED_TRACE(speed);
        const ProgramRun run = runIn(home.path(), {"--console", "--speed", speed, "--run", "Offset", "--yes"}, {}, 30000);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("--speed needs a number from 0.01 to 1000000.")) << run.err.toStdString();
    }
}

TEST(CommandLineInputs, AProfileThatIsNoRegularFileIsRefusedBeforeItIsRead)
{
    QTemporaryDir home;
    const QString fifo = home.filePath("profile.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &profile : {QStringLiteral("/dev/zero"), fifo}) {
        SCOPED_TRACE(profile.toStdString());
        const ProgramRun run = runIn(home.path(), {"--console", "--bench", "sim:" + profile, "--yes"}, {}, 30000);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("is not a regular file")) << run.err.toStdString();
    }
}

TEST(CommandLineInputs, ASettingsFileThatIsNoRegularFileLeavesTheDefaults)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.filePath("config/Osvanti")));
    ASSERT_EQ(mkfifo(QFile::encodeName(home.filePath("config/Osvanti/Osvanti PV.ini")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", home.filePath("config/Osvanti.ini")));
    const ProgramRun run = runIn(home.path(), {"--console", "--run", "Offset", "--yes"}, {}, 60000);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Test Passed."));
    EXPECT_TRUE(run.err.contains("is not a regular file")) << run.err.toStdString();
}

TEST(CommandLineInputs, ARelativeCalibrationFolderLiesInTheDataFolder)
{
    const QString app = QStringLiteral("Osvanti PV");
    const QString section = QStringLiteral("Settings");
    const QString key = QStringLiteral("CalibrationFolder");
    SaveSetting(app, section, key, QStringLiteral("bench cal"));
    EXPECT_EQ(CalibrationFolder(), QDir(DataFolder()).filePath(QStringLiteral("bench cal")));
    SaveSetting(app, section, key, QStringLiteral("/srv/cal"));
    EXPECT_EQ(CalibrationFolder(), QStringLiteral("/srv/cal"));
    DeleteSetting(app, section, key);
    EXPECT_EQ(CalibrationFolder(), DataFolder());
}

} // namespace
