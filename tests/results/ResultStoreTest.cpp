// The results database on SQLite in a temporary folder: its schema, one transaction per record, a
// record stored once however often it comes, bound values, and the spool in front of it.
#include "results/RecordJson.h"
#include "results/ResultSchema.h"
#include "results/ResultSpool.h"
#include "results/ResultStore.h"
#include "results/ResultReader.h"
#include "results/SampleRecord.h"
#include "results/SchemaOneDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// Fixture for the SQLite tests. GoogleTest builds a new object for each test, so m_dir gives each
// one its own empty folder. target() points the store at a file in it, while scalar() and count()
// look at the result over a separate connection, so a check does not depend on the store's own
// reading code.
class SqliteStore : public ::testing::Test
{
protected:
    // scalar() and count() are fixed to results.sqlite; a database opened under another name
    // cannot be checked through them.
    DatabaseTarget target(const QString &name = QStringLiteral("results.sqlite")) const
    {
        return DatabaseTarget::parse({}, m_dir.filePath(name));
    }

    // Reads the database behind the program's back, as a lab's own tools would.
    QVariant scalar(const QString &sql) const
    {
        // Declared outside the inner block so that the result outlives the connection it came
        // from.
        QVariant value;
        {
            // The connection and its query must be destroyed before removeDatabase(), or Qt warns
            // that the connection is still in use; the inner block sees to that. Removing the name
            // lets the next call add "reader" afresh.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            db.setDatabaseName(m_dir.filePath(QStringLiteral("results.sqlite")));
            if (db.open()) {
                QSqlQuery q(db);
                // A failed open, a failed statement and an empty result all leave an invalid
                // QVariant, which reads as 0, as an empty string and as null. A statement that
                // returns no rows, such as an UPDATE, still takes effect in exec().
                if (q.exec(sql) && q.next())
                    value = q.value(0);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        return value;
    }

    int count(const char *table) const
    {
        // A table name cannot be a bound value in SQL, so it is joined into the text; callers pass
        // literals.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
    }

    QTemporaryDir m_dir;
};

TEST_F(SqliteStore, CreatesItsTablesAndStoresARecordOnce)
{
    const RunRecord r = sampleRecord();
    {
        // The block closes this store before the next one opens the same file, so the second
        // refusal of the duplicate must come from what is in the database and not from the
        // object's memory.
        ResultStore store(target());
        ASSERT_EQ(store.store(r), ResultStore::Outcome::Stored) << store.error().toStdString();
        EXPECT_EQ(store.schemaVersion(), ResultSchema::currentVersion());
        EXPECT_EQ(store.store(r), ResultStore::Outcome::AlreadyStored);
    }
    {
        ResultStore again(target());
        EXPECT_EQ(again.store(r), ResultStore::Outcome::AlreadyStored) << again.error().toStdString();
    }
    // The same record was offered three times; a second copy would double these counts.
    EXPECT_EQ(count("runs"), 1);
    EXPECT_EQ(count("instruments"), 2);   // an instrument and a compensation file
    EXPECT_EQ(count("tests"), 2);
    EXPECT_EQ(count("measurements"), 3);
    EXPECT_EQ(count("schema_version"), 1);
    EXPECT_EQ(scalar("SELECT scope_serial FROM runs").toString(), "B010203");
    // A missing reading and a missing upper limit are kept as NULL, so they cannot be mistaken for
    // a measured 0.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM measurements WHERE measured IS NULL AND high IS NULL").toInt(), 1);
    // The list of labels sits in one column as compact JSON text, and the comparison covers its
    // exact form.
    EXPECT_EQ(scalar("SELECT labels FROM measurements WHERE ordinal = 2").toString(), "[\"CH2\",\"1 mV/div\"]");
    // The share of the tolerance used is a percentage: 100 is a reading at its limit, 200 one
    // twice as far out.
    EXPECT_NEAR(scalar("SELECT used FROM measurements WHERE ordinal = 2").toDouble(), 200.0, 1e-6);
    EXPECT_EQ(scalar("SELECT limit_kind FROM measurements WHERE ordinal = 3").toString(), "at least");
    // Joining over test_id shows that the rows hang on the right test: all three belong to this
    // one, and the record's other test has none.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM measurements m JOIN tests t ON t.test_id = m.test_id"
                     " WHERE t.name = 'Offset Accuracy'").toInt(), 3);
    // Every question the program asks has its index: a run's rows, a serial's runs in time order.
    for (const char *index : {"measurements_run_id", "runs_serial_start", "tests_run_id", "measurements_test_id"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = '%1'").arg(index))
                      .toString(),
                  QLatin1String(index));
}

TEST_F(SqliteStore, ARowsUncertaintyTheTestsPhasesAndTheRuleReadBackAsStored)
{
    const RunRecord r = assessedRecord();
    ResultStore store(target());
    ASSERT_EQ(store.store(r), ResultStore::Outcome::Stored) << store.error().toStdString();
    ResultReader reader(store);
    const auto back = reader.record(r.runId);
    ASSERT_TRUE(back) << reader.error().toStdString();
    EXPECT_EQ(back->decisionRule, DecisionRule::GuardedAcceptance);
    ASSERT_EQ(back->standards.size(), 1);
    EXPECT_EQ(back->standards[0].accuracy, r.standards[0].accuracy);
    ASSERT_EQ(back->tests.size(), 2);
    EXPECT_EQ(back->tests[0].phase, "as found");
    EXPECT_EQ(back->tests[1].phase, "as left");
    // Copies just the tests into a blank record and turns that into JSON, so one comparison covers
    // every test and row field the document carries, without the record's other parts.
    const auto rows = [](const RunRecord &record) {
        RunRecord testsOnly;
        testsOnly.tests = record.tests;
        return QJsonDocument::fromJson(RecordToJson(testsOnly)).object()["tests"].toArray();
    };
    EXPECT_EQ(rows(*back), rows(r));
    // NULL keeps a row without a decision apart from one that was found not to conform, which a
    // plain 0 could not.
    EXPECT_TRUE(scalar("SELECT conforms FROM measurements WHERE ordinal = 3").isNull());
}

TEST_F(SqliteStore, AFirstSchemaDatabaseIsBroughtToTheCurrentWithItsRowsKept)
{
    // scalar() serves here to execute the old schema's statements one by one. Each runs on a new
    // connection, so no statement may rely on a transaction or temporary table left by the one
    // before.
    for (const QString &statement : schemaOneDatabase(ResultSchema::Dialect::Sqlite))
        scalar(statement);
    // scalar() reports no errors, so this count is what shows that the old database was really
    // built.
    ASSERT_EQ(count("measurements"), 2);
    {
        ResultStore store(target());
        ASSERT_TRUE(store.open()) << store.error().toStdString();
        EXPECT_EQ(store.schemaVersion(), ResultSchema::currentVersion());
        ResultReader reader(store);
        const auto old = reader.record(QLatin1String(schemaOneRunId()));
        ASSERT_TRUE(old) << reader.error().toStdString();
        ASSERT_EQ(old->tests.size(), 1);
        const RecordMeasurement &band = old->tests[0].measurements[0];
        const RecordMeasurement &atLeast = old->tests[0].measurements[1];
        EXPECT_EQ(band.kind, LimitKind::TwoSided);
        EXPECT_EQ(band.nominal, 1.0);
        EXPECT_NEAR(*band.used(), 50.0, 1e-9);
        // A one-sided row of the first schema has no nominal known: no share of a tolerance is claimed.
        EXPECT_EQ(atLeast.kind, LimitKind::AtLeast);
        EXPECT_FALSE(atLeast.used());
        EXPECT_TRUE(old->selfCalibrationPassed);
        ASSERT_EQ(old->instruments.size(), 1);   // the scope under test is no reference
        EXPECT_EQ(old->instruments[0].role, "calibrator");
        // The upgraded database takes new records.
        EXPECT_EQ(store.store(sampleRecord()), ResultStore::Outcome::Stored) << store.error().toStdString();
    }
    // Read past the store, this shows that the upgrade wrote the share into the table itself and
    // did not leave it to be worked out on reading.
    EXPECT_EQ(scalar("SELECT used FROM measurements WHERE ordinal = 1 AND unit = 'V' AND line = ' CH 1 row'").toDouble(), 50.0);
    EXPECT_TRUE(scalar("SELECT used FROM measurements WHERE line = ' CH 2 row'").isNull());
    // The old run and the new one stand side by side.
    EXPECT_EQ(count("runs"), 2);
}

TEST_F(SqliteStore, TextIsStoredAsGivenNeverRunAsSql)
{
    // Pasted into an INSERT, this serial would close the string and the value list and then drop
    // the table; as a bound value it is plain text.
    const QString serial = QStringLiteral("B01'); DROP TABLE runs; --");
    RunRecord r = sampleRecord(serial);
    r.comments = QStringLiteral("µ, \"quotes\" and 'apostrophes'");
    ResultStore store(target());
    ASSERT_EQ(store.store(r), ResultStore::Outcome::Stored) << store.error().toStdString();
    // The lookup takes the same serial, so the query has to bind its value just as the insert
    // does.
    const QList<StoredRun> runs = store.runsOfSerial(serial);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].runId, r.runId);
    EXPECT_EQ(runs[0].sequenceVerdict, RunState::Failed);
    EXPECT_EQ(scalar("SELECT comments FROM runs").toString(), r.comments);
}

TEST_F(SqliteStore, FindsTheRunsOfOneSerialInTimeOrder)
{
    ResultStore store(target());
    for (int i = 0; i < 6; ++i) {
        RunRecord r = sampleRecord(i % 2 ? QStringLiteral("B1") : QStringLiteral("B2"));
        // Odd i gives B1 the offsets -3600, -10800 and -18000, stored latest first. Coming back in
        // ascending order therefore takes a sort; insertion order would fail the checks below.
        r.start = sampleTime(-i * 3600);
        ASSERT_EQ(store.store(r), ResultStore::Outcome::Stored) << store.error().toStdString();
    }
    const QList<StoredRun> runs = store.runsOfSerial(QStringLiteral("B1"));
    ASSERT_EQ(runs.size(), 3);
    EXPECT_LT(runs[0].start, runs[1].start);
    EXPECT_LT(runs[1].start, runs[2].start);
    EXPECT_TRUE(store.runsOfSerial(QStringLiteral("B3")).isEmpty());
}

TEST_F(SqliteStore, RefusesADatabaseOfANewerSchemaOrAFolderForAFile)
{
    {
        ResultStore store(target());
        ASSERT_TRUE(store.open()) << store.error().toStdString();
    }
    // Marks the file as written by a later program; the store above is closed by then, so the next
    // one reads the version anew.
    scalar("UPDATE schema_version SET version = 99");
    {
        ResultStore newer(target());
        // store() is called without open() here, so it has to open the database and report the
        // refusal itself.
        EXPECT_EQ(newer.store(sampleRecord()), ResultStore::Outcome::Failed);
        EXPECT_TRUE(newer.error().contains(QStringLiteral("schema 99, newer than this program's %1")
                                               .arg(ResultSchema::currentVersion())))
            << newer.error().toStdString();
    }
    EXPECT_EQ(count("runs"), 0);

    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.sqlite")));
    ResultStore folder(target(QStringLiteral("folder.sqlite")));
    EXPECT_EQ(folder.store(sampleRecord()), ResultStore::Outcome::Failed);
    EXPECT_TRUE(folder.error().contains("is not a regular file")) << folder.error().toStdString();
}

TEST_F(SqliteStore, ARecordTheDatabaseRefusedWaitsInTheSpoolUntilItIsStored)
{
    ResultSpool spool(m_dir.filePath(QStringLiteral("spool")));
    const RunRecord first = sampleRecord();
    // Two calls give two records with different run ids, which is why both can wait in the spool
    // and later make two rows in runs.
    const RunRecord second = sampleRecord();
    QString error;
    ASSERT_TRUE(spool.keep(first, &error)) << error.toStdString();
    ASSERT_TRUE(spool.keep(second, &error)) << error.toStdString();
    // Something that is no record stays for a person to look at; it stops nothing.
    QFile junk(m_dir.filePath(QStringLiteral("spool/junk.json")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not json");
    junk.close();

    // A database that cannot be opened (its folder is a file) keeps every record waiting.
    QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ResultStore unreachable(DatabaseTarget::parse({}, m_dir.filePath(QStringLiteral("blocked/results.sqlite"))));
    ResultSpool::Sent sent = spool.sendAll(unreachable);
    EXPECT_EQ(sent.waiting, 2);
    EXPECT_EQ(sent.stored, 0);
    EXPECT_EQ(sent.unreadable, 1);
    // Two waiting records and the junk file: a failed sending removes nothing.
    EXPECT_EQ(spool.files().size(), 3);

    // A record stored before its file could be removed (the program ended in between) is not stored twice.
    {
        ResultStore store(target());
        ASSERT_EQ(store.store(first), ResultStore::Outcome::Stored) << store.error().toStdString();
    }
    ResultStore store(target());
    sent = spool.sendAll(store);
    // The first record was already in the database, yet it counts as stored: AlreadyStored is as
    // good as Stored for letting the spool file go.
    EXPECT_EQ(sent.stored, 2);
    EXPECT_EQ(sent.waiting, 0);
    EXPECT_EQ(spool.files(), QStringList{m_dir.filePath(QStringLiteral("spool/junk.json"))});
    EXPECT_EQ(count("runs"), 2);
    // Three rows for each of two records; storing the first one again would make nine.
    EXPECT_EQ(count("measurements"), 6);

    RunRecord forged = sampleRecord();
    // Used as a file name, this id would lead out of the spool folder, so keep() has to refuse it.
    forged.runId = QStringLiteral("../../elsewhere");
    EXPECT_FALSE(spool.keep(forged, &error));
}

} // namespace
