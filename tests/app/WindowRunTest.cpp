// --run and --yes in the window: the commands run after the start-up, every box answers itself, and the
// exit status is the console's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

TEST(WindowRun, RunsItsCommandsAnsweredAndEndsWithTheExitStatus)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.filePath("config/Osvanti")));
    {
        QFile settings(home.filePath("config/Osvanti/Osvanti PV.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Settings]\nSkipSplash=1\n");
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(OSVANTI_PV_BINARY, {"--run", "CreateLogFile,TrigLvl", "--yes", "--speed", "1000"});
    process.closeWriteChannel();
    const bool ended = process.waitForFinished(180000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the window waited for an answer";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    // The log the dialog answered for holds the test's lines.
    const QFileInfoList logs = QDir(home.filePath("data/Osvanti PV/LOG420A")).entryInfoList({"PV*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(logs.first().filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.startsWith("Performance Verification of TDS 420A"));
    EXPECT_TRUE(text.contains("Trigger Level")) << text.toStdString();
}

} // namespace
