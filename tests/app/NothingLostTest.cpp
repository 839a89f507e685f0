// Failures the program must not pass over as success, and answers that must not destroy results,
// in the real program.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString logFolder(const QString &home)
{
    return home + "/data/Osvanti PV/LOG420A";
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(UnattendedAnswers, YesNeverOverwritesAnEarlierLog)
{
    QTemporaryDir home;
    const QString night = logFolder(home.path()) + "/Night.log";
    ASSERT_EQ(runProgram({"--console", "--log", "Night", "--operator", "Ann", "--run", "Offset", "--yes"}, {}, home.path())
                  .exitCode,
              0);
    const QByteArray earlier = readAll(night);
    ASSERT_TRUE(earlier.contains("Operator: Ann")) << earlier.toStdString();

    // --log at start-up and CreateLogFile of --run alike: No, status 2, the reason, nothing run.
    const QStringList runs[] = {
        {"--console", "--log", "Night", "--operator", "Bob", "--run", "Gain", "--yes"},
        {"--console", "--run", "CreateLogFile,Gain", "--yes"},
    };
    for (const QStringList &arguments : runs) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        if (arguments.join(" ").contains("CreateLogFile")) {
            // The dialog's unattended name is PV and the minute: make it exist in the minutes around now.
            for (int m = -1; m <= 2; ++m) {
                const QString minute = QDateTime::currentDateTime().addSecs(60 * m).toString("yyyyMMdd-HHmm");
                ASSERT_TRUE(QFile::copy(night, logFolder(home.path()) + "/PV" + minute + ".log"));
            }
        }
        const ProgramRun run = runProgram(arguments, {}, home.path());
        EXPECT_EQ(run.exitCode, 2) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("Do you want to overwrite it ?\n  [Yes] [No] -> No")) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("--yes does not overwrite stored results")) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("DC Voltage Measurement")) << run.out.toStdString();
        EXPECT_EQ(readAll(night), earlier);
    }

    // A script may choose to overwrite.
    const ProgramRun chosen =
        runProgram({"--console", "--log", "Night", "--operator", "Bob", "--yes", "--overwrite"}, {}, home.path());
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err.toStdString();
    EXPECT_TRUE(readAll(night).contains("Operator: Bob"));
}

TEST(PrintFailure, ADocumentThatCannotBeFinishedIsAFailureAndKeepsTheEarlierFile)
{
    // The report and the certificate go out the same way.
    for (const char *command : {"Offset,Print", "Offset,Certificate"}) {
        SCOPED_TRACE(command);
        QTemporaryDir home;
        const QString pdf = home.filePath("report.pdf");
        const QStringList arguments = {"--console", "--run", command, "--printer", "pdf:" + pdf, "--yes"};
        ASSERT_EQ(runProgram(arguments, {}, home.path()).exitCode, 0);
        const QByteArray earlier = readAll(pdf);
        ASSERT_TRUE(earlier.startsWith("%PDF"));

        // A disk that is full after 8 KiB: writes beyond fail as on a full disk. Neither the document nor
        // the run's record fits, and both are said: the record's loss is the exit status.
        const ProgramRun full = runProgram(arguments, {}, home.path(), 120000, {}, Launch{"trap '' XFSZ; ulimit -f 8"});
        EXPECT_EQ(full.exitCode, 3) << full.out.toStdString() << full.err.toStdString();
        EXPECT_TRUE(full.err.contains("The result record could not be kept")) << full.err.toStdString();
        // A certificate is numbered in the results database first: on a full disk it stops there, unprinted.
        const QString said = QLatin1String(command).endsWith(QLatin1String("Certificate"))
                                 ? QStringLiteral("Print Certificate: the certificate was not printed: its number could not be assigned")
                                 : "The document could not be printed completely on pdf:" + pdf;
        EXPECT_TRUE(full.out.contains(said)) << full.out.toStdString();
        EXPECT_EQ(readAll(pdf), earlier);
        EXPECT_EQ(QDir(home.path()).entryList({"*report*"}, QDir::Files | QDir::Hidden), QStringList{"report.pdf"});

        // A device in place of the file: refused before anything is printed.
        const QStringList device = {"--console", "--run", command, "--printer", "pdf:/dev/full", "--yes"};
        const ProgramRun devFull = runProgram(device, {}, home.path());
        EXPECT_EQ(devFull.exitCode, 1);
        EXPECT_TRUE(devFull.err.contains("--printer pdf:/dev/full is not a regular file.")) << devFull.err.toStdString();
    }
}

TEST(ConsoleText, InstrumentTextReachesTheTerminalVisiblyNotAsControls)
{
    QTemporaryDir home;
    const QString profile = home.filePath("bench.ini");
    {
        QFile file(profile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Profile]\nBase=auto\n[Scope]\nErrorLog.1=12 \x1b[2J\x1b]0;TITLE\x07 end\n");
    }
    const ProgramRun run = runProgram({"--console", "--bench", "sim:" + profile, "--run", "ErrorLog", "--yes"}, {},
                                      home.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("  12 \\x1b[2J\\x1b]0;TITLE\\x07 end\n")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QChar(0x1b)));
    EXPECT_FALSE(run.out.contains(QChar(0x07)));
}

TEST(ConsoleInput, ALineOver64KiBIsRefusedAndNothingOfItIsSent)
{
    // Cut at 64 KiB this line would still be a query, and its reply would be printed.
    const QByteArray input = ":address 1\n*IDN?" + QByteArray(70 * 1024, ' ') + "x\n:quit\n";
    const ProgramRun run = runProgram({"--console", "--run", "Baltrix", "--yes"}, input);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Device at address 1 selected.")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("TEKTRONIX")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("an input line longer than 65536 bytes was refused")) << run.err.toStdString();
}
