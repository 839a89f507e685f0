// The results database on a PostgreSQL server of the test's own, started once for this program: the
// store itself, two programs writing at once, and a record waiting in the spool while the server is down.
#include "app/JournalKills.h"
#include "app/ProgramRun.h"
#include "results/ResultStore.h"
#include "results/ResultReader.h"
#include "results/ResultSchema.h"
#include "results/SampleRecord.h"
#include "results/SchemaOneDatabase.h"
#include "support/PrivatePostgres.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <memory>
#include <thread>

#include <signal.h>

namespace {

// Drives the store, the reader and the built program against a real server, then checks what
// reached the database by plain SQL over separate connections. A global environment owns the
// server, and the fixtures reach it through this pointer. The base fixture creates databases and
// writes a program's settings; the derived ones hold a table lock and freeze the server's
// processes to stage a stall, or count statements in its log. Since the tests share the server,
// one that stops or freezes it must set it going again before the next begins.
PrivatePostgres *server = nullptr;

class PostgresServer : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Runs once before the first test. A failed start is not reported here: each fixture's
        // SetUp looks at the server's error, so the failure shows in the tests that needed the
        // server.
        m_server = std::make_unique<PrivatePostgres>();
        server = m_server.get();
    }
    void TearDown() override
    {
        // The plain pointer is cleared before the owner destroys the server, so it does not point
        // at a destroyed object.
        server = nullptr;
        m_server.reset();
    }

private:
    std::unique_ptr<PrivatePostgres> m_server;
};

// The variable exists for its initialiser, which registers the environment during static
// initialisation, before the tests run. GoogleTest takes ownership of the object passed here and
// deletes it itself, so nothing else may delete it.
const auto *const registered = ::testing::AddGlobalTestEnvironment(new PostgresServer);

class Postgres : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip comes before the server check, so a machine without the package reports skipped
        // tests and not failures. Either outcome in SetUp keeps the test body from running.
        if (PrivatePostgres::binaries().isEmpty())
            GTEST_SKIP() << "Debian's postgresql package is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(server && server->error().isEmpty()) << (server ? server->error().toStdString() : "no server");
    }

    DatabaseTarget database(const QString &name) const
    {
        // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and
        // cannot stand in a function that returns one. A failed creation is recorded and the test
        // goes on with the target.
        EXPECT_TRUE(server->createDatabase(name)) << server->error().toStdString();
        return DatabaseTarget::parse(server->url(name), {});
    }

    // Reads the first column of the first row as an integer over a short-lived connection. A
    // failed open or query gives -1, so a check for 0 rows does not pass by accident, and a
    // polling loop that waits for more than 0 goes on waiting.
    static int count(const QString &database, const QString &sql)
    {
        int value = -1;
        {
            // The inner scope ends the handle and its query before removeDatabase runs; Qt
            // requires that no copy of a connection is in use when its name is removed. The fixed
            // name also means two calls must not overlap, in one thread or in two.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("reader"));
            db.setHostName(server->socketFolder());
            db.setUserName(server->user());
            db.setDatabaseName(database);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    value = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        return value;
    }

    // Executes one statement on a connection of its own, under the same scope rule as count().
    // Because the connection closes afterwards, session state such as an open transaction does not
    // carry over to the next call.
    static bool run(const QString &database, const QString &sql)
    {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("writer"));
            db.setHostName(server->socketFolder());
            db.setUserName(server->user());
            db.setDatabaseName(database);
            ok = db.open() && QSqlQuery(db).exec(sql);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        return ok;
    }

    // Starts the program with its settings and data in the home, without waiting for its end.
    static void startProgram(QProcess &program, const QTemporaryDir &home, const QStringList &arguments)
    {
        // The child inherits the test's environment, with both XDG folders moved into the
        // temporary home, so settings and spool are those of this test. The offscreen platform
        // lets Qt start without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(OSVANTI_PV_BINARY, arguments);
    }

    // A home for one program run whose settings point at the given database.
    static void settings(const QTemporaryDir &home, const QString &resultsDatabase)
    {
        QDir().mkpath(home.filePath("config/Osvanti"));
        // WriteOnly truncates, so this call replaces an earlier settings file, and sections to be
        // added must be appended after it. The file closes when the function returns, which puts
        // the text on disk before the caller starts a program.
        QFile file(home.filePath("config/Osvanti/Osvanti PV.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\nSkipSplash=1\nResultsDatabase=\"" + resultsDatabase.toUtf8() + "\"\n");
    }
};

TEST_F(Postgres, StoresARecordOnceAndFindsItBySerial)
{
    const DatabaseTarget target = database("unit");
    // The apostrophe in the serial makes the test cover quoting too: pasted unescaped into an SQL
    // string it would end the literal early.
    const RunRecord r = sampleRecord(QStringLiteral("B'7"));
    {
        // This store is destroyed before the second one is made, so the second AlreadyStored must
        // come from what the database holds and not from something the first object remembered.
        ResultStore store(target);
        ASSERT_EQ(store.store(r), ResultStore::Outcome::Stored) << store.error().toStdString();
        EXPECT_EQ(store.store(r), ResultStore::Outcome::AlreadyStored) << store.error().toStdString();
        const QList<StoredRun> runs = store.runsOfSerial(QStringLiteral("B'7"));
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].runId, r.runId);
    }
    ResultStore again(target);
    EXPECT_EQ(again.store(r), ResultStore::Outcome::AlreadyStored) << again.error().toStdString();
    // Three store calls were made with the same record. One run, one measurement without a value
    // and two instruments show that the repeated calls added no rows.
    EXPECT_EQ(count("unit", "SELECT COUNT(*) FROM runs"), 1);
    EXPECT_EQ(count("unit", "SELECT COUNT(*) FROM measurements WHERE measured IS NULL"), 1);
    EXPECT_EQ(count("unit", "SELECT COUNT(*) FROM instruments"), 2);
    EXPECT_EQ(count("unit", "SELECT MAX(version) FROM schema_version"), ResultSchema::currentVersion());
    // Times are timestamps; a run read back is the run stored, to the millisecond.
    EXPECT_EQ(count("unit", "SELECT COUNT(*) FROM information_schema.columns WHERE table_name = 'runs'"
                            " AND column_name = 'start_time' AND data_type = 'timestamp with time zone'"),
              1);
    ResultReader reader(again);
    const auto back = reader.record(r.runId);
    ASSERT_TRUE(back) << reader.error().toStdString();
    EXPECT_EQ(back->start, r.start);
    EXPECT_EQ(back->tests[0].end, r.tests[0].end);
    EXPECT_EQ(back->tests[0].measurements[1].used(), r.tests[0].measurements[1].used());
}

// No store is opened beforehand, so the two programs meet an empty database and may both try to
// create the tables. One row in schema_version shows that the creation happened once.
TEST_F(Postgres, TwoProgramsWriteToOneServerAtOnce)
{
    const DatabaseTarget target = database("shared");
    QTemporaryDir homes[2];
    QProcess programs[2];
    for (int i = 0; i < 2; ++i) {
        settings(homes[i], server->url("shared"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", homes[i].filePath("config"));
        env.insert("XDG_DATA_HOME", homes[i].filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        programs[i].setProcessEnvironment(env);
        programs[i].start(OSVANTI_PV_BINARY, {"--console", "--yes", "--run", "Offset,Gain"});
        // Closing the write channel gives the program end of file on its standard input, so a read
        // there returns and does not wait for input.
        programs[i].closeWriteChannel();
    }
    // Both programs were started before the first wait, so they overlap. Waiting for them in turn
    // costs no more than the slower one takes.
    for (QProcess &program : programs) {
        ASSERT_TRUE(program.waitForFinished(180000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_FALSE(program.readAllStandardError().contains("not reached"));
    }
    EXPECT_EQ(count("shared", "SELECT COUNT(*) FROM runs"), 2);
    // Two programs with two tests each, Offset and Gain, make 4 passed tests.
    EXPECT_EQ(count("shared", "SELECT COUNT(*) FROM tests WHERE verdict = 'PASS'"), 4);
    EXPECT_EQ(count("shared", "SELECT COUNT(*) FROM schema_version"), 1);
    for (const QTemporaryDir &home : homes)
        EXPECT_TRUE(QDir(home.filePath("data/Osvanti PV/spool")).entryList({"*.json"}, QDir::Files).isEmpty());
}

TEST_F(Postgres, ARecordWaitsInTheSpoolWhileTheServerIsDownAndIsSentOnce)
{
    database("later");
    QTemporaryDir home;
    settings(home, server->url("later"));
    const QDir spool(home.filePath("data/Osvanti PV/spool"));

    // The server is stopped after its database exists and the settings are written, so the run
    // fails on the connection and not on a missing database.
    ASSERT_TRUE(server->stop()) << server->error().toStdString();
    const ProgramRun down = runProgram({"--console", "--yes", "--run", "Offset"}, {}, home.path());
    // The server is started again before the run's results are judged. A fatal assertion returns
    // from the test at once, and the tests that follow need the shared server running.
    const bool restarted = server->start();
    ASSERT_TRUE(restarted) << server->error().toStdString();
    // An unreachable database is not an error of the run: the exit code stays 0, exactly one
    // message line appears, and the record is left as one file in the spool.
    EXPECT_EQ(down.exitCode, 0) << down.err.toStdString();
    EXPECT_TRUE(down.err.contains("Results database postgresql://pvtest@" + server->socketFolder() + ":5432/later not reached"))
        << down.err.toStdString();
    EXPECT_EQ(down.err.count("osvanti-pv: "), 1) << down.err.toStdString();
    ASSERT_EQ(spool.entryList({"*.json"}, QDir::Files).size(), 1);

    // The next start reaches the server: the record goes, and only once.
    for (int start = 0; start < 2; ++start) {
        const ProgramRun up = runProgram({"--console", "--yes", "--run", "ShowTestStatus"}, {}, home.path());
        EXPECT_GE(up.exitCode, 0) << up.err.toStdString();
        EXPECT_FALSE(up.err.contains("osvanti-pv: ")) << up.err.toStdString();
        EXPECT_TRUE(spool.entryList({"*.json"}, QDir::Files).isEmpty());
        EXPECT_EQ(count("later", "SELECT COUNT(*) FROM runs"), 1);
        EXPECT_EQ(count("later", "SELECT COUNT(*) FROM tests WHERE name = 'Offset' AND verdict = 'PASS'"), 1);
    }
}

TEST_F(Postgres, AFirstSchemaDatabaseIsBroughtToTheCurrent)
{
    const DatabaseTarget target = database("schemaone");
    // The old tables are built one statement at a time, each on a new connection, so no statement
    // can rely on a transaction opened by an earlier one.
    for (const QString &statement : schemaOneDatabase(ResultSchema::Dialect::Postgres))
        ASSERT_TRUE(run("schemaone", statement)) << statement.toStdString();
    // Proves that the old rows are in place before the store opens the database; otherwise a
    // conversion of empty tables could look like a success.
    ASSERT_EQ(count("schemaone", "SELECT COUNT(*) FROM measurements"), 2);
    ResultStore store(target);
    // Opening is what converts the database. The version is read afterwards, then an old run is
    // read through the current reader, and last a new record is stored beside it.
    ASSERT_TRUE(store.open()) << store.error().toStdString();
    EXPECT_EQ(store.schemaVersion(), ResultSchema::currentVersion());
    ResultReader reader(store);
    const auto old = reader.record(QLatin1String(schemaOneRunId()));
    ASSERT_TRUE(old) << reader.error().toStdString();
    // The expected start is given in UTC, so the result does not depend on the time zone of the
    // machine that runs the test.
    EXPECT_EQ(old->start, QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC));
    EXPECT_EQ(old->tests[0].measurements[0].kind, LimitKind::TwoSided);
    EXPECT_NEAR(*old->tests[0].measurements[0].used(), 50.0, 1e-9);
    // The second old measurement has no value. It must come back as empty after the conversion and
    // not as zero.
    EXPECT_FALSE(old->tests[0].measurements[1].used());
    EXPECT_EQ(store.store(sampleRecord()), ResultStore::Outcome::Stored) << store.error().toStdString();
    EXPECT_EQ(count("schemaone", "SELECT COUNT(*) FROM information_schema.columns WHERE table_name = 'measurements'"
                                 " AND column_name = 'test_id' AND data_type = 'bigint'"),
              1);
}

// The program's run on a server that stops answering in the middle of storing its record: a table
// lock holds its first insert, then the whole server is stopped.
class StalledServer : public Postgres
{
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in the base SetUp returns from that function alone. Without
        // the check that follows, this one would go on and use a server that may not be there.
        Postgres::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        database("stalled");
        { // the tables, made as the program makes them
            // The tables must exist before the lock can name them, and this store is closed at the
            // end of the block so that its session takes no part in the stall.
            ResultStore store(DatabaseTarget::parse(server->url("stalled"), {}));
            ASSERT_TRUE(store.open()) << store.error().toStdString();
        }
        settings(m_home, server->url("stalled"));
        // The connection is a member because the lock lasts as long as its transaction; closing
        // the connection would end both.
        m_locker = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("locker"));
        m_locker.setHostName(server->socketFolder());
        m_locker.setUserName(server->user());
        m_locker.setDatabaseName(QStringLiteral("stalled"));
        ASSERT_TRUE(m_locker.open());
        QSqlQuery lock(m_locker);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN")));
        // EXCLUSIVE mode conflicts with the lock an INSERT takes but lets a plain SELECT through.
        // The program can therefore read the runs table and is held when it first writes to it.
        ASSERT_TRUE(lock.exec(QStringLiteral("LOCK TABLE runs IN EXCLUSIVE MODE")));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, so a server still frozen is woken here
        // first. Otherwise the tests after this one would wait on it.
        if (m_stopped)
            server->signalAll(SIGCONT);
        // The handle is invalid when SetUp returned before the locker was added. Otherwise closing
        // it ends the transaction and its lock, and assigning an empty handle drops the member's
        // reference before the name is removed.
        if (m_locker.isValid()) {
            m_locker.close();
            m_locker = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        }
    }

    // Starts the program's run and returns once its insert waits for the lock and the server is stopped.
    void startStalledRun()
    {
        startProgram(m_program, m_home, {"--console", "--yes", "--run", "Offset"});
        ASSERT_TRUE(m_program.waitForStarted());
        bool waiting = false;
        // Polls up to 600 times at 50 ms, at least 30 s in all, for a session that waits on a
        // lock. Freezing the server earlier could catch the program before its insert and test
        // another case.
        for (int i = 0; i < 600 && !waiting; ++i) {
            QThread::msleep(50);
            waiting = count("stalled", "SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'") > 0;
        }
        ASSERT_TRUE(waiting) << "the program's insert never waited for the lock";
        // SIGSTOP freezes the processes without closing their sockets. The program sees a
        // connection that stays open and silent, which differs from a server that has gone away
        // and needs a time limit to detect.
        ASSERT_TRUE(server->signalAll(SIGSTOP));
        m_stopped = true;
        // The clock starts at the stop and not at the program's start, so the time taken by the
        // sequence does not count against the bound.
        m_stalledAt.start();
    }

    // The server goes on, the lock goes, and the next start sends what waits: the record is stored once.
    void resumeAndExpectStoredOnce()
    {
        // The order matters: a frozen server cannot execute the ROLLBACK, so it is woken first.
        // The lock must then go before the next start, or that start's insert would wait for it as
        // well.
        ASSERT_TRUE(server->signalAll(SIGCONT));
        m_stopped = false;
        QSqlQuery(m_locker).exec(QStringLiteral("ROLLBACK"));
        // Two starts, as one start cannot show that a record is not sent again: the first leaves
        // one run and an empty spool, and the second must leave both unchanged.
        for (int start = 0; start < 2; ++start) {
            const ProgramRun next = runProgram({"--console", "--yes", "--run", "ShowTestStatus"}, {}, m_home.path());
            EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
            EXPECT_TRUE(spoolFiles().isEmpty());
            EXPECT_EQ(count("stalled", "SELECT COUNT(*) FROM runs"), 1);
            EXPECT_EQ(count("stalled", "SELECT COUNT(*) FROM tests WHERE name = 'Offset'"), 1);
        }
    }

    QStringList spoolFiles() const
    {
        return QDir(m_home.filePath("data/Osvanti PV/spool")).entryList({"*.json"}, QDir::Files);
    }

    QTemporaryDir m_home;
    QSqlDatabase m_locker;
    QProcess m_program;
    QElapsedTimer m_stalledAt;
    bool m_stopped = false;
};

TEST_F(StalledServer, TheProgramEndsWithinItsBoundAndTheRecordWaitsInTheSpool)
{
    startStalledRun();
    // The wait of 20 s is longer than the 12 s allowed below, so a slow exit is reported with its
    // measured time, and a program that hangs still ends the test.
    ASSERT_TRUE(m_program.waitForFinished(20000)) << "the program is held by the stalled server";
    // The message names a 10 s limit; the other 2 s are room for the program to end after it.
    EXPECT_LT(m_stalledAt.elapsed(), 12000);
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    const QString err = QString::fromUtf8(m_program.readAllStandardError());
    EXPECT_TRUE(err.contains("did not answer within 10 s; the record waits in")) << err.toStdString();
    EXPECT_EQ(spoolFiles().size(), 1);
    resumeAndExpectStoredOnce();
}

TEST_F(StalledServer, SigtermEndsTheProgramAtOnceWithTheRecordKept)
{
    startStalledRun();
    ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(m_program.waitForFinished(10000));
    // The limit of 2.5 s is well below the 10 s the store may wait for an answer, so passing shows
    // that the signal cuts that wait short.
    EXPECT_LT(ending.elapsed(), 2500);
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    // A normal exit with 128 plus the signal number, 143 for SIGTERM on Linux, means the program
    // handled the signal and returned by itself. Death by the signal would be reported as a crash
    // exit.
    EXPECT_EQ(m_program.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(spoolFiles().size(), 1);
    resumeAndExpectStoredOnce();
}

// A server that stops answering while the program starts (its first reads of the database): each stop
// signal still ends the program within 2 s, and says nothing of a database it did not wait for.
TEST_F(StalledServer, EachSignalEndsAStartUpHeldByTheServerWithinTwoSeconds)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Here the server is frozen before the program starts, unlike in startStalledRun(), so the
        // program is held at start-up and has no record to keep.
        ASSERT_TRUE(server->signalAll(SIGSTOP));
        m_stopped = true;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(m_home.path()));
        program.start(OSVANTI_PV_BINARY, {"--console", "--yes", "--run", "Offset"});
        ASSERT_TRUE(program.waitForStarted());
        // The pause lets the program get as far as the silent server. The state check after it
        // makes sure that it is still held there, since a program that had already ended would
        // prove nothing about the signal.
        QThread::msleep(1500);
        ASSERT_EQ(program.state(), QProcess::Running);
        QElapsedTimer ending;
        ending.start();
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_LT(ending.elapsed(), 2000);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + signal);
        EXPECT_FALSE(QString::fromUtf8(program.readAllStandardError()).contains("did not answer"));
        // The server is woken within the loop because the next round freezes it again. If an
        // assertion returns earlier, m_stopped is still true and TearDown does it.
        ASSERT_TRUE(server->signalAll(SIGCONT));
        m_stopped = false;
    }
}

TEST_F(StalledServer, SigkillLosesNothingThatWasBeingStored)
{
    startStalledRun();
    // QProcess::kill sends SIGKILL on Unix, which a program cannot handle. The one file found in
    // the spool must therefore have been written before the insert was held.
    m_program.kill();
    ASSERT_TRUE(m_program.waitForFinished(10000));
    EXPECT_EQ(spoolFiles().size(), 1);
    resumeAndExpectStoredOnce();
}

} // namespace

// ---- Certificates an accredited lab issues, numbered by the shared server ----------------------------

class LabPostgres : public Postgres
{
protected:
    // A bench's home: the lab's settings and the results database on the server.
    void labHome(const QTemporaryDir &home, const QString &database)
    {
        // The settings come first because that call truncates the file; the laboratory section is
        // then appended to it. In the reverse order the section would be lost.
        settings(home, server->url(database));
        QFile file(home.filePath("config/Osvanti/Osvanti PV.ini"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        // The doubled backslash writes a backslash and an n into the file, so the two-line address
        // stays on one line of the INI file.
        file.write("[Laboratory]\nName=Kalibrierlabor Nord\nAddress=Hafenstr. 3\\n24103 Kiel\nAccreditationBody=DAkkS\n"
                   "AccreditationNumber=D-K-12345-01-00\nCertificatePrefix=KLN\nSignatoryName=Dr. A. Berg\n"
                   "SignatoryFunction=Head of Laboratory\n");
    }

    // The dash sends the text to standard output, and the layout option keeps text that stands
    // side by side on one line. If the tool is missing or fails the result is empty, which fails
    // the callers' searches for expected text.
    static QString pdfText(const QString &pdf)
    {
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    // The key is padded with zeros to six digits: key 1 in the year 2026 gives KLN-2026-000001.
    // The year is taken when the function is called, from the local date.
    static QString number(int key) { return QStringLiteral("KLN-%1-%2").arg(QDate::currentDate().year()).arg(key, 6, 10, QLatin1Char('0')); }
};

TEST_F(LabPostgres, AFullSequenceWithDetailsAndARegisterGetsACertificateALabCanIssue)
{
    database("lab");
    QTemporaryDir home;
    labHome(home, "lab");
    const QDate today = QDate::currentDate();
    QFile csv(home.filePath("standards.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("role,make_model,serial,calibration_date,due_date,certificate_number,calibrating_laboratory,"
              "dc_percent,dc_floor_volts,frequency_ppm,amplitude_percent,flatness_percent\n");
    // The dates are counted from today so that the case does not age: the calibrator fell due
    // three days ago, while the attenuator below is good for ten more months. The calibrator has
    // two accuracy figures and three empty fields; the attenuator has five empty ones.
    csv.write(QStringLiteral("calibrator,Fluke 5100A/B,4711,%1,%2,K-17,Cal Lab Nord,0.02,0.00001,,,\n")
                  .arg(today.addYears(-1).toString(Qt::ISODate), today.addDays(-3).toString(Qt::ISODate))
                  .toUtf8());
    csv.write(QStringLiteral("attenuator,Tektronix AT 5010,B010377,%1,%2,T-9,Tek Service,,,,,\n")
                  .arg(today.addMonths(-2).toString(Qt::ISODate), today.addMonths(10).toString(Qt::ISODate))
                  .toUtf8());
    // Closing flushes the rows to disk before another process reads the file.
    csv.close();
    const ProgramRun imported =
        runProgram({"--console", "--yes", "--run", "References", "--references-import", csv.fileName()}, {}, home.path());
    ASSERT_EQ(imported.exitCode, 0) << imported.out.toStdString() << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains("References: 2 standard(s) imported")) << imported.out.toStdString();

    const QString pdf = home.filePath("certificate.pdf");
    const ProgramRun run = runProgram({"--console", "--yes", "--run", "FSeq,Certificate", "--serial", "B010101",
                                       "--customer", "Nordwerft GmbH", "--received", "2026-03-10", "--condition",
                                       "case scratched", "--temperature", "31.5", "--humidity", "40", "--printer",
                                       "pdf:" + pdf},
                                      {}, home.path());
    // An overdue calibrator and 31.5 °C against an upper limit of 30.0 °C are both reported, yet
    // the exit code is 0: they are warnings and do not stop the certificate.
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // Said at start-up and before the sequence, and the run went on.
    EXPECT_TRUE(run.out.contains("calibrator Fluke 5100A/B serial 4711: calibration overdue since")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("The ambient temperature of 31.5 °C is outside the range")) << run.out.toStdString();
    const QString printed = pdfText(pdf);
    for (const QString &expected :
         {QStringLiteral("Certificate ") + number(1), QStringLiteral("Kalibrierlabor Nord"), QStringLiteral("Hafenstr. 3"),
          QStringLiteral("Accredited: DAkkS, D-K-12345-01-00"), QStringLiteral("Nordwerft GmbH"),
          QStringLiteral("2026-03-10"), QStringLiteral("case scratched"), QStringLiteral("Date of issue"),
          QStringLiteral("automatic mode"), QStringLiteral("31.5 °C, outside the valid range 20.0 °C to 30.0 °C"),
          QStringLiteral("40.0 % RH"), QStringLiteral("OVERDUE"), QStringLiteral("B010377"), QStringLiteral("T-9"),
          QStringLiteral("not in register"), QStringLiteral("The results relate only to the item calibrated."),
          QStringLiteral("Dr. A. Berg, Head of Laboratory"), QStringLiteral("Record SHA-256: "),
          QStringLiteral("End of certificate"), QStringLiteral("Overall verdict:")}) {
        EXPECT_TRUE(printed.contains(expected)) << expected.toStdString() << "\n" << printed.toStdString();
    }
    EXPECT_TRUE(printed.contains(QRegularExpression("Page 1 of \\d")));
    // The number on every page.
    EXPECT_EQ(printed.count("Certificate " + number(1)), printed.count(QRegularExpression("Page \\d+ of")));
    // The two imported standards are the registered ones; a standard used without an entry is
    // printed as not in the register and does not count here.
    EXPECT_EQ(count("lab", "SELECT COUNT(*) FROM run_standards WHERE registered = 1"), 2);
    // The calibrator's rows carry U from its accuracy; rows resting on a standard without one say so.
    EXPECT_TRUE(printed.contains(QRegularExpression("U = [0-9.]+ .V \\(k = 2\\), TUR [0-9.]+:1"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains("no U: the register holds no flatness accuracy for the generator")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Decision rule: simple acceptance (ILAC-G8:09/2019)"));
    EXPECT_EQ(count("lab", "SELECT COUNT(*) FROM run_standards WHERE dc_percent = 0.02 AND dc_floor = 0.00001"), 1);
    EXPECT_GT(count("lab", "SELECT COUNT(*) FROM measurements WHERE uncertainty > 0 AND tur > 0 AND conforms = 1"), 0);
    EXPECT_EQ(count("lab", "SELECT COUNT(*) FROM runs WHERE customer_name = 'Nordwerft GmbH' AND ambient_temperature = 31.5"), 1);

    // Printed again later: the same number, a copy; the history names it.
    const ProgramRun again = runProgram({"--console", "--yes", "--run", "Certificate,History", "--serial", "B010101",
                                         "--printer", "pdf:" + home.filePath("again.pdf")},
                                        {}, home.path());
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_TRUE(pdfText(home.filePath("again.pdf")).contains("Certificate " + number(1) + " (copy)"));
    EXPECT_TRUE(again.out.contains("    Certificate " + number(1) + " issued ")) << again.out.toStdString();
    EXPECT_EQ(count("lab", "SELECT COUNT(*) FROM certificates"), 1);
}

TEST_F(LabPostgres, TwoBenchesIssuingAtOnceGetDifferentNumbers)
{
    database("numbers");
    QTemporaryDir homes[2];
    QProcess programs[2];
    for (int i = 0; i < 2; ++i) {
        labHome(homes[i], "numbers");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", homes[i].filePath("config"));
        env.insert("XDG_DATA_HOME", homes[i].filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        programs[i].setProcessEnvironment(env);
        // Each Certificate follows a test of its own, which gives two runs and two certificates
        // per bench. Both are printed to the same path, and the benches have separate homes, so
        // neither touches the other's PDF.
        programs[i].start(OSVANTI_PV_BINARY, {"--console", "--yes", "--run", "Offset,Certificate,Gain,Certificate",
                                              "--printer", "pdf:" + homes[i].filePath("c.pdf")});
        programs[i].closeWriteChannel();
    }
    for (QProcess &program : programs) {
        ASSERT_TRUE(program.waitForFinished(180000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardOutput().toStdString();
    }
    // A certificate closes its run's record: each bench issued two, over its two runs, and no number twice.
    EXPECT_EQ(count("numbers", "SELECT COUNT(*) FROM runs"), 4);
    EXPECT_EQ(count("numbers", "SELECT COUNT(*) FROM certificates"), 4);
    // Four distinct numbers among four certificates rule out two benches drawing the same one at
    // the same moment.
    EXPECT_EQ(count("numbers", "SELECT COUNT(DISTINCT number) FROM certificates"), 4);
    EXPECT_EQ(count("numbers", "SELECT COUNT(*) FROM certificates WHERE number NOT LIKE 'KLN-%'"), 0);
    QStringList numbers;
    // Takes the text after the first certificate heading up to the next space, for example
    // 2026-000003. If neither PDF could be read, both entries would be empty and equal, and the
    // comparison below would fail.
    for (const QTemporaryDir &home : homes)
        numbers.append(pdfText(home.filePath("c.pdf")).section("Certificate KLN-", 1, 1).section(' ', 0, 0).trimmed());
    EXPECT_NE(numbers[0], numbers[1]) << numbers.join(' ').toStdString();
}

// ---- Every call bounded on the client, and statements that do not grow with the runs ------------------

namespace {

class BoundedPostgres : public Postgres
{
protected:
    void TearDown() override
    {
        // The server must run again before the ROLLBACK is sent, because a frozen one would leave
        // this connection waiting without an answer.
        resume();
        if (m_locker.isValid()) {
            QSqlQuery(m_locker).exec(QStringLiteral("ROLLBACK"));
            m_locker.close();
            m_locker = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        }
    }

    // Holds the table locked from a connection of the test's own until the test ends.
    void lockTable(const QString &database, const QString &table, const QString &mode)
    {
        m_locker = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("locker"));
        m_locker.setHostName(server->socketFolder());
        m_locker.setUserName(server->user());
        m_locker.setDatabaseName(database);
        ASSERT_TRUE(m_locker.open());
        QSqlQuery lock(m_locker);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN")));
        // A table name and a lock mode cannot be bound as query parameters, so they are put into
        // the text. The lock stays until the transaction ends, by the test's own ROLLBACK or in
        // TearDown.
        ASSERT_TRUE(lock.exec(QStringLiteral("LOCK TABLE %1 IN %2 MODE").arg(table, mode)));
    }

    // From a thread of its own: once a statement of another connection waits for the lock, the whole
    // server is stopped, so that statement never comes back by itself.
    std::thread stopOnceWaiting(const QString &database)
    {
        // A Qt SQL connection may be used only in the thread that created it, so the watcher opens
        // its own inside the lambda. The caller must join the thread before any assertion that can
        // return: destroying a joinable std::thread terminates the process.
        return std::thread([this, database] {
            const QString name = QStringLiteral("watcher");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                db.setHostName(server->socketFolder());
                db.setUserName(server->user());
                db.setDatabaseName(database);
                const bool open = db.open();
                // Gives up after 600 rounds of at least 50 ms, about 30 s, so the join cannot wait
                // for ever when no statement is held. In that case m_stopped stays false, which
                // the tests check after joining.
                for (int i = 0; i < 600 && open && !m_stopped; ++i) {
                    QSqlQuery q(db);
                    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"))
                        && q.next() && q.value(0).toInt() > 0) {
                        // The watcher closes its own session while the server still runs, then
                        // freezes it. The flag is atomic because the main thread reads it while
                        // this one may set it.
                        db.close();
                        m_stopped = server->signalAll(SIGSTOP);
                        m_stoppedAt.start();
                    }
                    QThread::msleep(50);
                }
            }
            QSqlDatabase::removeDatabase(name);
        });
    }

    void resume()
    {
        // The flag makes a repeated call harmless: a test may resume the server itself, and
        // TearDown calls this again.
        if (m_stopped)
            server->signalAll(SIGCONT);
        m_stopped = false;
    }

    // Every statement a session of the database sends is written to the server's log from now on.
    static void logStatements(const QString &database)
    {
        // The setting applies to sessions opened after it, so it must come before the connections
        // whose statements are counted. Sessions already open keep their old setting.
        ASSERT_TRUE(run(QStringLiteral("postgres"), QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(database)));
    }

    static qint64 logSize() { return QFileInfo(server->logPath()).size(); }

    // The statements the server logged since the offset, each as its log line.
    static QStringList statementsSince(qint64 offset)
    {
        // Reading starts at a size noted earlier with logSize(), so statements logged before that
        // moment are left out. A log that cannot be read gives an empty list, which is why the
        // tests also require a count above zero or a list that is not empty.
        QFile log(server->logPath());
        if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
            return {};
        QStringList statements;
        // PostgreSQL logs a directly sent statement and the execution of a prepared one under
        // different words, so both are accepted. A statement that spans several lines counts once,
        // since its further lines lack the prefix.
        for (const QByteArray &line : log.readAll().split('\n'))
            if (line.contains("LOG:  statement: ") || line.contains("LOG:  execute "))
                statements.append(QString::fromUtf8(line));
        return statements;
    }

    static RunRecord recordOfRows(int rows)
    {
        RunRecord r = sampleRecord(QStringLiteral("ROWS%1").arg(rows));
        RecordTest &test = r.tests.first();
        // Repeats the first measurement until the test has the wanted number of rows. A record
        // that already has that many is left as it is.
        while (test.measurements.size() < rows)
            test.measurements.append(test.measurements.first());
        return r;
    }

    QSqlDatabase m_locker;
    std::atomic<bool> m_stopped{false};
    QElapsedTimer m_stoppedAt;
};

TEST_F(BoundedPostgres, AStoreHeldByAStoppedServerIsCutAtItsBoundAndStoredWholeOnceItGoesOn)
{
    const DatabaseTarget target = database("cut");
    {
        ResultStore tables(target);
        ASSERT_TRUE(tables.open()) << tables.error().toStdString();
    }
    // The lock is taken after the tables exist and before the store starts, so the store can
    // connect and read but is held at its first write to runs.
    lockTable("cut", "runs", "EXCLUSIVE");
    const RunRecord record = sampleRecord();
    std::thread stopper = stopOnceWaiting("cut");
    ResultStore store(target);
    const ResultStore::Outcome outcome = store.store(record);
    // Read as soon as store() returns and before the join, so waiting for the watcher does not add
    // to the time. The value -1 means the server was not stopped, which the lower limit below
    // would catch.
    const qint64 afterStop = m_stopped ? m_stoppedAt.elapsed() : -1;
    stopper.join();
    ASSERT_TRUE(m_stopped) << "the store never waited for the lock";
    resume();
    EXPECT_EQ(outcome, ResultStore::Outcome::Failed);
    // The store had connected and then heard nothing, which is NoAnswer; a connection that cannot
    // be made at all is reported as Unreachable in the next test.
    EXPECT_EQ(store.fault(), ResultStore::Fault::NoAnswer);
    EXPECT_EQ(store.error(), "no answer within 10 s");
    EXPECT_GE(afterStop, 0);
    EXPECT_LT(afterStop, 11000);
    QSqlQuery(m_locker).exec(QStringLiteral("ROLLBACK"));
    ResultStore again(target);
    // Stored and not AlreadyStored shows that the cut attempt left no run behind. One run with 3
    // measurements then shows that the second attempt wrote the record whole.
    EXPECT_EQ(again.store(record), ResultStore::Outcome::Stored) << again.error().toStdString();
    EXPECT_EQ(count("cut", "SELECT COUNT(*) FROM runs"), 1);
    EXPECT_EQ(count("cut", "SELECT COUNT(*) FROM measurements"), 3);
}

TEST_F(BoundedPostgres, AConnectionToAStoppedServerGivesUpWithinItsBound)
{
    const DatabaseTarget target = database("connect");
    // The frozen server's socket is still there, so the attempt is not refused at once and has to
    // end by the store's own time limit. The flag set next makes TearDown wake the server.
    ASSERT_TRUE(server->signalAll(SIGSTOP));
    m_stopped = true;
    QElapsedTimer elapsed;
    elapsed.start();
    ResultStore store(target);
    EXPECT_FALSE(store.open());
    // The limit is the store's own constant in seconds plus 2 s of slack, turned into
    // milliseconds, so a changed constant moves this check with it.
    EXPECT_LT(elapsed.elapsed(), (ResultStore::kConnectSeconds + 2) * 1000);
    EXPECT_EQ(store.fault(), ResultStore::Fault::Unreachable);
    EXPECT_FALSE(store.error().contains('\n')) << store.error().toStdString();
}

TEST_F(BoundedPostgres, TheStartUpsRegisterReadHeldByAStoppedServerDoesNotHoldTheProgram)
{
    database("startup");
    {
        ResultStore tables(DatabaseTarget::parse(server->url("startup"), {}));
        ASSERT_TRUE(tables.open()) << tables.error().toStdString();
    }
    QTemporaryDir home;
    settings(home, server->url("startup"));
    // ACCESS EXCLUSIVE is the one mode that also blocks a plain SELECT. The weaker mode used on
    // runs would let the register read pass.
    lockTable("startup", "reference_standards", "ACCESS EXCLUSIVE");
    std::thread stopper = stopOnceWaiting("startup");
    QProcess program;
    startProgram(program, home, {"--console", "--yes", "--run", "ShowTestStatus"});
    ASSERT_TRUE(program.waitForStarted());
    // Joined before the assertion, and before m_stoppedAt is read, because the watcher thread is
    // the one that sets that clock.
    stopper.join();
    ASSERT_TRUE(m_stopped) << "the register read never waited for the lock";
    // The read is cut at 10 s; the end waits at most 10 s more for a courier on the stopped server.
    const bool finished = program.waitForFinished(30000);
    const qint64 afterStop = m_stoppedAt.elapsed();
    resume();
    // A program that is still running is killed and waited for before the assertion returns, so it
    // does not outlive the test's home.
    if (!finished) {
        program.kill();
        program.waitForFinished(5000);
    }
    ASSERT_TRUE(finished) << "the program is held by the stalled server";
    // The 22 s are the 10 s of the read, at most 10 s of waiting at the end, and 2 s of slack.
    EXPECT_LT(afterStop, 22000);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

TEST_F(BoundedPostgres, HistoryAndTheStoreMakeAsManyStatementsForTenAsForAThousand)
{
    QList<int> history;
    QList<int> stores;
    for (const int runs : {10, 1000}) {
        const QString name = QStringLiteral("many%1").arg(runs);
        const DatabaseTarget target = database(name);
        {
            ResultStore store(target);
            for (int i = 0; i < runs; ++i)
                ASSERT_NE(store.store(sampleRecord("H1")), ResultStore::Outcome::Failed) << store.error().toStdString();
        }
        // Logging starts after the database has been filled, so the work of storing 10 or 1000
        // runs stays out of the counts.
        logStatements(name);
        QTemporaryDir home;
        settings(home, server->url(name));
        qint64 from = logSize();
        const ProgramRun run = runProgram({"--console", "--yes", "--run", "History", "--serial", "H1"}, {}, home.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_TRUE(run.out.contains(QStringLiteral("History of the scope H1: %1 run(s)").arg(runs))) << run.out.toStdString();
        history.append(statementsSince(from).size());
        // A new offset separates the store's statements from those of the History run. The record
        // stored next has as many rows as there are runs, so the two sizes are again 10 and 1000.
        from = logSize();
        ResultStore store(target);
        ASSERT_EQ(store.store(recordOfRows(runs)), ResultStore::Outcome::Stored) << store.error().toStdString();
        stores.append(statementsSince(from).size());
    }
    // Without this check two empty lists, from a log that could not be read, would count as equal.
    EXPECT_GT(history[0], 0);
    EXPECT_EQ(history[0], history[1]);
    EXPECT_GT(stores[0], 0);
    EXPECT_EQ(stores[0], stores[1]);
    // A fixed ceiling beside the comparison: one statement per row would need at least 1000 for
    // the larger record.
    EXPECT_LE(stores[1], 30);
}

TEST_F(BoundedPostgres, AReadOnlyCommandWritesNothing)
{
    database("readonly");
    QTemporaryDir home;
    settings(home, server->url("readonly"));
    QFile csv(home.filePath("standards.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    const QString due = QDate::currentDate().addYears(1).toString(Qt::ISODate);
    csv.write("role,make_model,serial,calibration_date,due_date,certificate_number,calibrating_laboratory,"
              "dc_percent,dc_floor_volts,frequency_ppm,amplitude_percent,flatness_percent\n");
    for (const char *model : {"Fluke 5100A/B", "Tektronix AT 5010", "Tektronix CG 5011", "Tektronix SG 5030",
                              "Tektronix SI 5020"})
        csv.write(QStringLiteral("standard,%1,S1,2026-01-01,%2,C-1,Lab,,,,,\n").arg(QLatin1String(model), due).toUtf8());
    csv.close();
    const ProgramRun imported =
        runProgram({"--console", "--yes", "--run", "References", "--references-import", csv.fileName()}, {}, home.path());
    ASSERT_EQ(imported.exitCode, 0) << imported.out.toStdString() << imported.err.toStdString();
    // The first start on the bench chooses the standards it uses; a start after it has nothing to write.
    const ProgramRun first = runProgram({"--console", "--yes", "--run", "ShowTestStatus"}, {}, home.path());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Confirms that the first start made its choice of standards, which is a write. Logging begins
    // after it, so the commands below are judged on a bench that is already set up.
    ASSERT_GT(count("readonly", "SELECT COUNT(*) FROM station_standards"), 0);
    logStatements("readonly");
    const qint64 from = logSize();
    for (const char *command : {"References", "ShowTestStatus"}) {
        const ProgramRun run = runProgram({"--console", "--yes", "--run", command}, {}, home.path());
        EXPECT_EQ(run.exitCode, 0) << command << run.err.toStdString();
    }
    const QStringList statements = statementsSince(from);
    EXPECT_FALSE(statements.isEmpty());
    // The words are searched for anywhere in the line and in either case, so a SELECT that names a
    // column such as updated_at would fail too. BEGIN and COMMIT are on the list, so a read-only
    // command may not open a transaction either.
    for (const QString &statement : statements)
        for (const char *write : {"INSERT", "UPDATE", "DELETE", "BEGIN", "COMMIT"})
            EXPECT_FALSE(statement.contains(QLatin1String(write), Qt::CaseInsensitive)) << statement.toStdString();
}

} // namespace

namespace {

TEST_F(BoundedPostgres, AConnectionEndedMidStoreIsNamedInOneLineAsARestartNotARefusal)
{
    const DatabaseTarget target = database("restart");
    {
        ResultStore tables(target);
        ASSERT_TRUE(tables.open()) << tables.error().toStdString();
    }
    lockTable("restart", "runs", "EXCLUSIVE");
    // The server ends the waiting session as a restart does (pg_ctl restart ends every session so).
    std::thread ender([] {
        // Tries for at least 10 s, until a session waiting on a lock in this database has been
        // ended. The query both finds and ends it, so a count above 0 means the work is done. The
        // helper uses a fixed connection name, so the main thread must not call it before the
        // join.
        for (int i = 0; i < 200; ++i) {
            QThread::msleep(50);
            if (count("restart", "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity"
                                 " WHERE wait_event_type = 'Lock' AND datname = 'restart'")
                > 0)
                return;
        }
    });
    ResultStore store(target);
    const ResultStore::Outcome outcome = store.store(sampleRecord());
    ender.join();
    EXPECT_EQ(outcome, ResultStore::Outcome::Failed);
    EXPECT_EQ(store.fault(), ResultStore::Fault::ConnectionLost);
    EXPECT_EQ(store.error(), "the server restarted");
    EXPECT_TRUE(store.unreachable());

    // A refusal is one line, the database's first.
    ResultStore refusing(target);
    // This store is opened while its tables still accept the record, so the refusal comes from the
    // insert and not from opening.
    ASSERT_TRUE(refusing.open());
    // NOT VALID skips the check of rows already present but still applies to new ones. A record
    // whose ordinals are zero or more is thus refused, with the constraint's name in the message.
    ASSERT_TRUE(run("restart", "ALTER TABLE measurements ADD CONSTRAINT no_rows CHECK (ordinal < 0) NOT VALID"));
    // The lock on runs has to go first; otherwise the insert would wait for it and end as a
    // missing answer, not a refusal.
    QSqlQuery(m_locker).exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(refusing.store(sampleRecord()), ResultStore::Outcome::Failed);
    EXPECT_EQ(refusing.fault(), ResultStore::Fault::Refused);
    EXPECT_FALSE(refusing.error().contains('\n')) << refusing.error().toStdString();
    EXPECT_TRUE(refusing.error().contains("no_rows")) << refusing.error().toStdString();
}

} // namespace

namespace {

TEST_F(BoundedPostgres, TheProgramsCommandsShareOneConnection)
{
    const DatabaseTarget target = database("shared");
    {
        ResultStore store(target);
        ASSERT_EQ(store.store(sampleRecord("S1")), ResultStore::Outcome::Stored) << store.error().toStdString();
    }
    // Set after the first store has closed, so the log from here on holds the program's sessions
    // and not the one that prepared the data.
    logStatements("shared");
    QTemporaryDir home;
    settings(home, server->url("shared"));
    const qint64 from = logSize();
    const ProgramRun run =
        runProgram({"--console", "--yes", "--run", "History,References,History", "--serial", "S1"}, {}, home.path());
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.out.count("History of the scope S1: 1 run(s)"), 2) << run.out.toStdString();
    // Each session's lines carry its server process: one process served the start-up and every command.
    QSet<QString> sessions;
    // Takes the first number in square brackets on a log line as the process number. The set keeps
    // each number once, so a second connection would raise its size to 2.
    static const QRegularExpression process(QStringLiteral(R"(\[(\d+)\])"));
    for (const QString &line : statementsSince(from))
        if (const QRegularExpressionMatch match = process.match(line); match.hasMatch())
            sessions.insert(match.captured(1));
    EXPECT_EQ(sessions.size(), 1) << QStringList(sessions.values()).join(' ').toStdString();
}

} // namespace

// SIGKILL at random moments of the full sequence with the records going to the lab's server: each run
// killed is stored from its journal at the next start, every row it showed once.
TEST_F(Postgres, EveryRowShownBeforeAKillIsStoredOnceAtTheNextStart)
{
    QTemporaryDir home;
    ASSERT_TRUE(database("killed").valid());
    settings(home, server->url("killed"));
    // The helpers read the database through this callback, which returns the first column of the
    // rows as text. A failed open or query gives an empty list, and the connection is made and
    // removed in each call, so nothing stays open between kills.
    const ColumnQuery query = [](const QString &sql) {
        QStringList values;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("killed"));
            db.setHostName(server->socketFolder());
            db.setUserName(server->user());
            db.setDatabaseName(QStringLiteral("killed"));
            QSqlQuery q(db);
            if (db.open() && q.exec(sql))
                while (q.next())
                    values.append(q.value(0).toString());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("killed"));
        return values;
    };
    // The rows of a whole sequence and how long it takes, from a run that was not killed.
    const KilledRun whole = runSequenceAndKill(home.path(), 60000);
    ASSERT_TRUE(whole.output.contains("Full Sequence Passed.")) << whole.output.toStdString();
    const QStringList rows = newestRows(query);
    // Guards the comparison that follows: with an empty or short list of rows, the killed runs
    // would have little to be measured against.
    ASSERT_GT(rows.size(), 50);
    // The duration measured from the whole run is handed on with its rows, so both the moments and
    // the expected content come from this machine's own run and not from fixed figures.
    killAtRandomMoments(home.path(), query, rows, whole.runMs, 10);
}
