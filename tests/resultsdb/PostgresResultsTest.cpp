// The results database on a PostgreSQL server of the test's own, started once for this program: the
// store itself, two programs writing at once, and a record waiting in the spool while the server is down.
#include "app/ProgramRun.h"
#include "results/ResultStore.h"
#include "results/SampleRecord.h"
#include "support/PrivatePostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace {

PrivatePostgres *server = nullptr;

class PostgresServer : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_server = std::make_unique<PrivatePostgres>();
        server = m_server.get();
    }
    void TearDown() override
    {
        server = nullptr;
        m_server.reset();
    }

private:
    std::unique_ptr<PrivatePostgres> m_server;
};

const auto *const registered = ::testing::AddGlobalTestEnvironment(new PostgresServer);

class Postgres : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (PrivatePostgres::binaries().isEmpty())
            GTEST_SKIP() << "Debian's postgresql package is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(server && server->error().isEmpty()) << (server ? server->error().toStdString() : "no server");
    }

    DatabaseTarget database(const QString &name) const
    {
        EXPECT_TRUE(server->createDatabase(name)) << server->error().toStdString();
        return DatabaseTarget::parse(server->url(name), {});
    }

    static int count(const QString &database, const QString &sql)
    {
        int value = -1;
        {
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

    // A home for one program run whose settings point at the given database.
    static void settings(const QTemporaryDir &home, const QString &resultsDatabase)
    {
        QDir().mkpath(home.filePath("config/Osvanti"));
        QFile file(home.filePath("config/Osvanti/Osvanti PV.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\nSkipSplash=1\nResultsDatabase=\"" + resultsDatabase.toUtf8() + "\"\n");
    }
};

TEST_F(Postgres, StoresARecordOnceAndFindsItBySerial)
{
    const DatabaseTarget target = database("unit");
    const RunRecord r = sampleRecord(QStringLiteral("B'7"));
    {
        ResultStore store(target);
        ASSERT_EQ(store.store(r), ResultStore::Outcome::Stored) << store.error().toStdString();
        EXPECT_EQ(store.store(r), ResultStore::Outcome::AlreadyStored) << store.error().toStdString();
        const QList<StoredRun> runs = store.runsOfSerial(QStringLiteral("B'7"));
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].runId, r.runId);
    }
    ResultStore again(target);
    EXPECT_EQ(again.store(r), ResultStore::Outcome::AlreadyStored) << again.error().toStdString();
    EXPECT_EQ(count("unit", "SELECT COUNT(*) FROM runs"), 1);
    EXPECT_EQ(count("unit", "SELECT COUNT(*) FROM measurements WHERE measured IS NULL"), 1);
    EXPECT_EQ(count("unit", "SELECT COUNT(*) FROM instruments"), 3);
    EXPECT_EQ(count("unit", "SELECT MAX(version) FROM schema_version"), 1);
}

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
        programs[i].closeWriteChannel();
    }
    for (QProcess &program : programs) {
        ASSERT_TRUE(program.waitForFinished(180000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_FALSE(program.readAllStandardError().contains("not reached"));
    }
    EXPECT_EQ(count("shared", "SELECT COUNT(*) FROM runs"), 2);
    EXPECT_EQ(count("shared", "SELECT COUNT(*) FROM tests WHERE verdict = 'PASS'"), 4);
    EXPECT_EQ(count("shared", "SELECT COUNT(*) FROM schema_version"), 1);
    for (const QTemporaryDir &home : homes)
        EXPECT_FALSE(QDir(home.filePath("data/Osvanti PV/spool")).exists());
}

TEST_F(Postgres, ARecordWaitsInTheSpoolWhileTheServerIsDownAndIsSentOnce)
{
    database("later");
    QTemporaryDir home;
    settings(home, server->url("later"));
    const QDir spool(home.filePath("data/Osvanti PV/spool"));

    ASSERT_TRUE(server->stop()) << server->error().toStdString();
    const ProgramRun down = runProgram({"--console", "--yes", "--run", "Offset"}, {}, home.path());
    const bool restarted = server->start();
    ASSERT_TRUE(restarted) << server->error().toStdString();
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

} // namespace
