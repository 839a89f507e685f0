// The run's record as the program keeps it: the operator's entries whatever the command line's shape,
// a record that could not be kept is an exit status, and a signal ends a run with its record kept.
#include "ProgramRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

namespace {

// A missing file or invalid JSON gives an empty object, whose entries all read as "". A caller
// must therefore compare at least one value that is not empty, as the serial is here.
QJsonObject recordIn(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Each entry given on the command line must arrive unchanged in the JSON record and in the
// database, and an entry not given must stay empty in both, whether the log comes from the
// sequence, from --log or not at all.
TEST(RecordEntries, TheSerialOperatorAndCommentsHoldWhetherOrNotALogIsMadeOnTheWay)
{
    const struct
    {
        const char *name;
        QStringList arguments;
        const char *serial;
        const char *operatorName;
        const char *comments;
    } cases[] = {
        // A full sequence makes its log unattended: its empty entries and placeholders are no entries.
        {"sequence, serial only", {"--run", "FSeq", "--serial", "B010101"}, "B010101", "", ""},
        {"sequence, all three", {"--run", "FSeq", "--serial", "B010102", "--operator", "Ann", "--comments", "yearly"},
         "B010102", "Ann", "yearly"},
        {"one test, no log", {"--run", "Offset", "--serial", "B010103", "--operator", "Bob"}, "B010103", "Bob", ""},
        {"one test with --log", {"--run", "Offset", "--log", "L1", "--serial", "B010104", "--comments", "after repair"},
         "B010104", "", "after repair"},
        {"sequence with --log", {"--run", "FSeq", "--log", "L2", "--serial", "B010105", "--operator", "Cy"},
         "B010105", "Cy", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case leaves one run in the database, so the queries below need no
        // WHERE clause to find it.
        QTemporaryDir home;
        const QString json = home.filePath("run.json");
        const ProgramRun run =
            runProgram(QStringList{"--console", "--yes", "--record", json} + c.arguments, {}, home.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject record = recordIn(json);
        EXPECT_EQ(record["run"]["serial"].toString(), c.serial);
        EXPECT_EQ(record["scope"]["serial"].toString(), c.serial);
        EXPECT_EQ(record["run"]["operator"].toString(), c.operatorName);
        EXPECT_EQ(record["run"]["comments"].toString(), c.comments);
        const QString database = home.filePath("data/Osvanti PV/results.sqlite");
        EXPECT_EQ(storedValue(database, "SELECT scope_serial FROM runs"), c.serial);
        // COALESCE makes NULL and an empty text read alike, so either may stand for an operator
        // not given. A missing row still gives "(nothing)" and fails.
        EXPECT_EQ(storedValue(database, "SELECT COALESCE(operator, '') FROM runs"), c.operatorName);
        EXPECT_EQ(storedValue(database, "SELECT COALESCE(comments, '') FROM runs"), c.comments);
    }
}

TEST(RecordEntries, TheCertificateOfTheSerialFindsTheRun)
{
    QTemporaryDir home;
    const QString pdf = home.filePath("certificate.pdf");
    const ProgramRun run = runProgram({"--console", "--yes", "--run", "FSeq,Certificate", "--serial", "B010101",
                                       "--printer", "pdf:" + pdf},
                                      {}, home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QProcess text;
    // -layout keeps a label and its value on one printed line, which the patterns below rely on,
    // and the final "-" sends the text to standard output.
    text.start("pdftotext", {"-layout", pdf, "-"});
    // Also false when pdftotext cannot be started, so this test needs the tool installed.
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QRegularExpression("Serial +B010101"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QRegularExpression("Overall verdict: +PASS"))) << printed.toStdString();
    // A second process on the same home runs no test, so its certificate has to come from what the
    // first one stored under that serial.
    const ProgramRun later = runProgram({"--console", "--yes", "--run", "Certificate", "--serial", "B010101", "--printer",
                                         "pdf:" + home.filePath("later.pdf")},
                                        {}, home.path());
    EXPECT_EQ(later.exitCode, 0) << later.out.toStdString() << later.err.toStdString();
}

TEST(RecordKept, ARecordFileThatGoesNowhereIsExitStatusThree)
{
    QTemporaryDir home;
    // Opening a FIFO for writing normally blocks until a reader comes, and none does here. A
    // program that simply opened it would hang and be reported as -1, so expecting 3 covers the
    // hang too.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.filePath("fifo")).constData(), 0600), 0);
    const struct
    {
        const char *name;
        QStringList arguments;
    } cases[] = {
        {"--record naming a folder", {"--record", home.path()}},
        {"--record naming a FIFO", {"--record", home.filePath("fifo")}},
        {"--junit in a missing folder", {"--junit", home.filePath("missing/run.xml")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Offset itself ends with status 0 on this bench, so the 3 comes from the record alone.
        const ProgramRun run = runProgram(QStringList{"--console", "--yes", "--run", "Offset"} + c.arguments, {}, home.path());
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("The result record could not be written: ")) << run.err.toStdString();
    }
    // A data folder that cannot be made: neither spool nor database can keep the record.
    const ProgramRun nowhere = runProgram({"--console", "--yes", "--run", "Offset"}, {}, QString(), 120000,
                                          {{"XDG_DATA_HOME", home.filePath("fifo")}});
    // The given XDG_DATA_HOME replaces the private one that runProgram sets. It names the FIFO,
    // beneath which no folder can be made.
    EXPECT_EQ(nowhere.exitCode, 3) << nowhere.err.toStdString();
    EXPECT_TRUE(nowhere.err.contains("The result record could not be kept")) << nowhere.err.toStdString();
}

// A run on the simulated bench in real time, ended by a signal while its first test runs.
TEST(RecordKept, ASignalEndsARunWithinTwoSecondsWithItsRecordKept)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home.path()));
        program.start(OSVANTI_PV_BINARY, {"--console", "--yes", "--speed", "5", "--run", "Offset", "--log", "SIG",
                                          "--serial", "B0999"});
        ASSERT_TRUE(program.waitForStarted());
        // Into the test (the log shows its heading at once): its rows take minutes of real time.
        QFile log(home.filePath("data/Osvanti PV/LOG420A/SIG.log"));
        QElapsedTimer started;
        started.start();
        bool testing = false;
        while (!testing && started.elapsed() < 30000) {
            QThread::msleep(100);
            testing = log.open(QIODevice::ReadOnly) && log.readAll().contains("Offset");
            log.close();
        }
        ASSERT_TRUE(testing);
        QThread::msleep(500);
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QElapsedTimer ending;
        ending.start();
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_LT(ending.elapsed(), 2000);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + signal);
        const QString database = home.filePath("data/Osvanti PV/results.sqlite");
        const QString spooled = QString::number(QDir(home.filePath("data/Osvanti PV/spool")).entryList({"*.json"}, QDir::Files).size());
        // Stored now, or waiting in the spool for the next start.
        const QString stored = storedValue(database, "SELECT verdict FROM tests");
        EXPECT_TRUE(stored == "STOPPED" || spooled == "1") << stored.toStdString() << " " << spooled.toStdString();
        ASSERT_EQ(runProgram({"--console", "--yes", "--run", "ShowTestStatus"}, {}, home.path()).exitCode, 0);
        EXPECT_EQ(storedValue(database, "SELECT COUNT(*) FROM runs"), "1");
        EXPECT_EQ(storedValue(database, "SELECT verdict FROM tests"), "STOPPED");
        EXPECT_EQ(storedValue(database, "SELECT scope_serial FROM runs"), "B0999");
    }
}

// In the window each run's record is stored when the run ends: History shows it while the program runs, and a
// kill that gives the program no chance to do anything loses none of it.
TEST(RecordKept, AWindowRunKilledAfterItsFirstTestLeavesThatTestsRecord)
{
    QTemporaryDir home;
    ASSERT_TRUE(writeSkipSplash(home.path()));
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.path()));
    program.start(OSVANTI_PV_BINARY, {"--run", "Offset,Gain,BandWidth", "--yes", "--speed", "1000", "--serial", "B0777"});
    ASSERT_TRUE(program.waitForStarted());
    const QString database = home.filePath("data/Osvanti PV/results.sqlite");
    QElapsedTimer started;
    started.start();
    QString stored;
    while (started.elapsed() < 150000 && program.state() == QProcess::Running) {
        stored = storedValue(database, "SELECT tests.verdict FROM runs JOIN tests ON tests.run_id = runs.run_id");
        if (stored != "(nothing)")
            break;
        QThread::msleep(50);
    }
    // The first test's record is in the database while the run goes on with the next.
    ASSERT_EQ(program.state(), QProcess::Running) << "the run ended before its first record was seen";
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(stored, "PASS");
    EXPECT_EQ(storedValue(database, "SELECT scope_serial FROM runs ORDER BY start_time LIMIT 1"), "B0777");
    // The first run holds the first test alone: the next one is a run of its own.
    EXPECT_EQ(storedValue(database, "SELECT COUNT(*) FROM tests WHERE run_id = (SELECT run_id FROM runs ORDER BY "
                                    "start_time LIMIT 1)"),
              "1");
    EXPECT_EQ(storedValue(database, "SELECT name FROM tests ORDER BY start_time LIMIT 1"), "Offset");
}

TEST(QuietTextOptions, HelpAndVersionSayNothingOnStandardError)
{
    for (const char *option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // An empty XDG_RUNTIME_DIR makes Qt warn on standard error once something asks for the
        // runtime folder, so the exact comparison below also catches needless start-up work for a
        // plain text option.
        const ProgramRun run = runProgram({option}, {}, QString(), 120000, {{"XDG_RUNTIME_DIR", ""}});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_FALSE(run.out.isEmpty());
        EXPECT_EQ(run.err, "");
    }
}

} // namespace
