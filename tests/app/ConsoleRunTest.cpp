// Runs the real program binary through its console front end.
#include "ProgramRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ConsoleFrontEnd, FullSequenceOnTheSimulatedBenchPasses)
{
    const ProgramRun run = runProgram({"--console", "--run", "FSeq", "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Full Sequence Passed.")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Performance Verification of TDS 420A, S/N: "));
    EXPECT_TRUE(run.out.contains("Please wait while the program shuts down."));
}

TEST(ConsoleFrontEnd, AsFoundAndAsLeftOnTheSimulatedBenchPassesInOneRecord)
{
    QTemporaryDir home;
    const QString json = home.filePath("run.json");
    const ProgramRun run =
        runProgram({"--console", "--run", "AsFoundAsLeft", "--yes", "--record", json}, {}, home.path(), 240000);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("AS FOUND: PASSED.")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Full Sequence Passed."));
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object()["tests"].toArray().size(), 18);
}

TEST(ConsoleFrontEnd, AnswersComeFromStandardInput)
{
    // No to automatic mode, then No to the full sequence: nothing runs, the program closes, and a run
    // that verified nothing does not pass.
    const ProgramRun run = runProgram({"--console", "--run", "FSeq"}, "No\nNo\n");
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("[Auto mode possible  < ? >]"));
    EXPECT_TRUE(run.out.contains("[Adjust  < ? >]"));
    EXPECT_FALSE(run.out.contains("Full Sequence Passed."));
}

// A bench of the automatic profile with one line of its own.
QString profileFile(const QTemporaryDir &dir, const QString &section, const QString &line)
{
    const QString path = dir.filePath("bench.ini");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QStringLiteral("[Profile]\nBase=auto\n[%1]\n%2\n").arg(section, line).toUtf8());
    return path;
}

TEST(ConsoleFrontEnd, UnattendedRunsThatVerifyNothingOrMeetAPersistentFaultDoNotPass)
{
    QTemporaryDir dir;
    const ProgramRun selfCal =
        runProgram({"--console", "--run", "FSeq", "--yes", "--bench", "sim:" + profileFile(dir, "Scope", "SelfCalResult=1")});
    EXPECT_EQ(selfCal.exitCode, 1) << selfCal.out.toStdString();
    EXPECT_TRUE(selfCal.out.contains("Full Sequence disabled.")) << selfCal.out.toStdString();

    const ProgramRun stuck = runProgram(
        {"--console", "--run", "FSeq", "--yes", "--bench", "sim:" + profileFile(dir, "Generator", "StuckFrequency=1E6")});
    EXPECT_EQ(stuck.exitCode, 1) << stuck.out.toStdString();
    EXPECT_TRUE(stuck.out.contains("the fault persists")) << stuck.out.toStdString();
    EXPECT_FALSE(stuck.out.contains("Full Sequence Passed."));
}

TEST(ConsoleFrontEnd, OptionsAndMisuse)
{
    const ProgramRun help = runProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--bench sim[:PROFILE]"));

    const ProgramRun about = runProgram({"--console", "?"});
    EXPECT_EQ(about.exitCode, 0);
    EXPECT_TRUE(about.out.contains("Osvanti Performance Verification, v2.04 - Feb 2025 / QX"));
    EXPECT_FALSE(about.out.contains("Auto mode possible"));

    const ProgramRun unknown = runProgram({"--console", "--run", "Nonsense", "--yes"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("unknown command"));

    const ProgramRun noProfile = runProgram({"--console", "--bench", "sim:nowhere", "--yes"});
    EXPECT_EQ(noProfile.exitCode, 2);

    // A misuse is one line that names it and points to --help, not the whole help.
    const struct
    {
        QStringList arguments;
        const char *said;
    } misuses[] = {
        {{"--frobnicate"}, "osvanti-pv: unknown option --frobnicate; see --help"},
        {{"--console", "--speed", "fast"}, "osvanti-pv: --speed needs a number from 0.01 to 1000000. See --help."},
    };
    for (const auto &m : misuses) {
        SCOPED_TRACE(m.arguments.join(' ').toStdString());
        const ProgramRun bad = runProgram(m.arguments);
        EXPECT_EQ(bad.exitCode, 2);
        // Qt's own notes about the environment aside.
        QStringList said = bad.err.split('\n', Qt::SkipEmptyParts);
        said.removeIf([](const QString &line) { return line.startsWith("QStandardPaths:"); });
        EXPECT_EQ(said, QStringList{m.said});
        EXPECT_TRUE(bad.out.isEmpty()) << bad.out.toStdString();
    }
}

TEST(ConsoleFrontEnd, MissingDriverLibraryIsReportedNotACrash)
{
    const ProgramRun run = runProgram({"--console", "--bench", "gpib:libno-such-gpib.so", "--yes"});
    EXPECT_NE(run.exitCode, -2); // no crash
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("libno-such-gpib.so")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Initialization Error")) << run.out.toStdString();
}

} // namespace

TEST(ConsoleFrontEnd, AboutAndUpdateCheck)
{
    const ProgramRun about = runProgram({"--console", "--run", "About", "--yes"});
    EXPECT_EQ(about.exitCode, 0) << about.err.toStdString();
    EXPECT_TRUE(about.out.contains("[About Osvanti Performance Verification]")) << about.out.toStdString();
    EXPECT_TRUE(about.out.contains("Version: 2.04,   Date: Feb 2025"));
    EXPECT_TRUE(about.out.contains("Tek SG5030 or R&S SME03"));
    EXPECT_TRUE(about.out.contains("[Current Module versions]"));
    EXPECT_TRUE(about.out.contains("          Main Program: 2025-02-23 - v2.04\n"));

    // No server answers for the default host here: the check still ends in its message.
    const ProgramRun update = runProgram({"--console", "--run", "CheckUpdate", "--yes"});
    EXPECT_EQ(update.exitCode, 0) << update.err.toStdString();
    EXPECT_TRUE(update.out.contains("[Current Version: 2.04]")) << update.out.toStdString();
    EXPECT_TRUE(update.out.contains("Web Datafile not found."));
    EXPECT_TRUE(update.out.contains("(Open http://www.osvanti.example/dl/Osvanti_pv.htm)"));
}
