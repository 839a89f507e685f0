// The results database's budgets on SQLite: storing a full sequence's record at the end of a run, and
// the runs of one serial found among 100,000 stored runs.
#include "BenchSequence.h"
#include "runner/FullSequence.h"
#include "program/MainProgram.h"
#include "core/MessageFlags.h"
#include "results/RunRecording.h"
#include "results/ResultSpool.h"
#include "results/ResultStore.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <benchmark/benchmark.h>

namespace {

// The record of a passed full sequence in automatic mode on the simulated bench.
RunRecord fullSequenceRecord()
{
    BenchStation b{QStringLiteral("auto")};
    RunAutomaticFullSequence(b);
    RecordFinish(b.station());
    return b.station().results.record();
}

void BM_StoreFullSequenceRecord(benchmark::State &state)
{
    RunRecord record = fullSequenceRecord();
    int rows = 0;
    for (const RecordTest &test : record.tests)
        rows += static_cast<int>(test.measurements.size());
    QTemporaryDir dir;
    const DatabaseTarget target = DatabaseTarget::parse({}, dir.filePath(QStringLiteral("results.sqlite")));
    for (auto _ : state) {
        // As at the end of a run: open the database, check its schema, store the record.
        record.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ResultStore store(target);
        if (store.store(record) != ResultStore::Outcome::Stored)
            state.SkipWithError(qPrintable(store.error()));
    }
    state.counters["tests"] = static_cast<double>(record.tests.size());
    state.counters["measurements"] = rows;
}
BENCHMARK(BM_StoreFullSequenceRecord)->Unit(benchmark::kMillisecond);

// As the program stores it: written ahead into the spool, sent from there, removed once committed.
void BM_StoreFullSequenceRecordThroughTheSpool(benchmark::State &state)
{
    RunRecord record = fullSequenceRecord();
    QTemporaryDir dir;
    const DatabaseTarget target = DatabaseTarget::parse({}, dir.filePath(QStringLiteral("results.sqlite")));
    ResultSpool spool(dir.filePath(QStringLiteral("spool")));
    for (auto _ : state) {
        record.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QString error;
        if (!spool.keep(record, &error))
            state.SkipWithError(qPrintable(error));
        ResultStore store(target);
        if (spool.sendAll(store).stored != 1)
            state.SkipWithError(qPrintable(store.error()));
    }
}
BENCHMARK(BM_StoreFullSequenceRecordThroughTheSpool)->Unit(benchmark::kMillisecond);

// 100,000 runs of 1,000 scopes, written in one transaction behind the store's back.
void fillRuns(const QString &path, int runs)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO runs (run_id, start_time, scope_serial, scope_model, sequence_verdict)"
                                 " VALUES (?, ?, ?, ?, ?)"));
        const QDateTime first = QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < runs; ++i) {
            q.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
            q.addBindValue(first.addSecs(i * 600LL).toString(Qt::ISODateWithMs));
            q.addBindValue(QStringLiteral("B%1").arg(i % 1000, 6, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("TDS 420A"));
            q.addBindValue(QStringLiteral("Passed"));
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

void BM_RunsOfOneSerialAmong100000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.sqlite"));
    ResultStore store(DatabaseTarget::parse({}, path));
    if (!store.open()) {
        state.SkipWithError(qPrintable(store.error()));
        return;
    }
    fillRuns(path, 100000);
    int found = 0;
    for (auto _ : state)
        found = static_cast<int>(store.runsOfSerial(QStringLiteral("B000042")).size());
    state.counters["runs_found"] = found;
}
BENCHMARK(BM_RunsOfOneSerialAmong100000)->Unit(benchmark::kMillisecond);

} // namespace
