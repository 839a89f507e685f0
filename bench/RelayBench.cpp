// A lab's PostgreSQL across the building: the private server behind a relay that holds each direction
// 1 ms (round trips of 2 ms), for History, a certificate's data and the store; SQLite for comparison.
#include "results/CertificateNumbers.h"
#include "results/ResultReader.h"
#include "results/ResultSessions.h"
#include "results/ResultStore.h"
#include "support/PrivatePostgres.h"

#include "LatencyRelay.h"
#include "SyntheticRecord.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kSerial = QStringLiteral("B2000");

// The server and its relay, made once per benchmark program; a database of its own per benchmark.
struct RelayedServer
{
    std::unique_ptr<PrivatePostgres> postgres;
    std::unique_ptr<LatencyRelay> relay;
    QString error;

    // The database's target straight on the Unix socket (made empty), or through the relay.
    DatabaseTarget database(const QString &name, bool relayed)
    {
        if (!relayed)
            return postgres->createDatabase(name) ? DatabaseTarget::parse(postgres->url(name), {}) : DatabaseTarget();
        return DatabaseTarget::parse(
            QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(postgres->user()).arg(relay->port()).arg(name), {});
    }
};

RelayedServer &server()
{
    static RelayedServer s = [] {
        RelayedServer made;
        made.postgres = std::make_unique<PrivatePostgres>();
        if (!made.postgres->error().isEmpty()) {
            made.error = QStringLiteral("no PostgreSQL server: ") + made.postgres->error();
            return made;
        }
        made.relay = std::make_unique<LatencyRelay>(made.postgres->socketFolder() + QStringLiteral("/.s.PGSQL.5432"),
                                                    std::chrono::milliseconds(1));
        if (made.relay->port() == 0)
            made.error = QStringLiteral("the relay could not listen");
        return made;
    }();
    return s;
}

// A database holding the serial's runs, filled straight on the socket; its target through the relay.
DatabaseTarget withRuns(benchmark::State &state, const QString &name, int runs)
{
    RelayedServer &s = server();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return {};
    }
    ResultStore fill(s.database(name, false));
    for (int run = 0; run < runs; ++run)
        if (fill.store(SyntheticFullSequence(kSerial, run)) != ResultStore::Outcome::Stored) {
            state.SkipWithError(qPrintable(fill.error()));
            return {};
        }
    return s.database(name, true);
}

// As History reads: the runs with their tests, their certificates. Argument 2: a new connection each
// time (a program's first command) or 1: the program's connection, already open (every later one).
void BM_HistoryThroughTheRelay(benchmark::State &state)
{
    const int runs = static_cast<int>(state.range(0));
    const DatabaseTarget target = withRuns(state, QStringLiteral("history%1").arg(runs), runs);
    ResultSessions sessions;
    for (auto _ : state) {
        ResultStore store(target, state.range(1) ? &sessions : nullptr);
        ResultReader reader(store);
        const auto history = reader.historyOfSerial(kSerial);
        const auto certificates = CertificateNumbers(store).ofSerial(kSerial);
        if (!history || history->size() != runs || !certificates)
            state.SkipWithError(qPrintable(reader.error()));
    }
    state.counters["runs"] = runs;
}
BENCHMARK(BM_HistoryThroughTheRelay)->Args({10, 0})->Args({1000, 0})->Args({10, 1})->Args({1000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// A certificate's data: one full sequence read whole on the program's open connection.
void BM_CertificateDataThroughTheRelay(benchmark::State &state)
{
    const DatabaseTarget target = withRuns(state, QStringLiteral("certificate"), 1);
    QString runId;
    {
        ResultStore store(target);
        if (const auto last = ResultReader(store).lastRecordOfSerial(kSerial))
            runId = last->runId;
    }
    ResultSessions sessions;
    for (auto _ : state) {
        ResultStore store(target, &sessions);
        const auto record = ResultReader(store).record(runId);
        if (!record || record->tests.size() != 9)
            state.SkipWithError("the run did not read back");
    }
}
BENCHMARK(BM_CertificateDataThroughTheRelay)->Unit(benchmark::kMillisecond)->UseRealTime();

RunRecord ofRows(int rows)
{
    RunRecord r = SyntheticFullSequence(kSerial, 0);
    RecordTest &test = r.tests.first();
    while (test.measurements.size() < rows)
        test.measurements.append(test.measurements.first());
    return r;
}

void storeEach(benchmark::State &state, const DatabaseTarget &target, RunRecord record)
{
    ResultSessions sessions;
    for (auto _ : state) {
        // As at the end of a run: the record in one transaction, on the program's open connection.
        record.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ResultStore store(target, &sessions);
        if (store.store(record) != ResultStore::Outcome::Stored)
            state.SkipWithError(qPrintable(store.error()));
    }
    int rows = 0;
    for (const RecordTest &test : record.tests)
        rows += static_cast<int>(test.measurements.size());
    state.counters["rows"] = rows;
}

void BM_StoreFullSequenceThroughTheRelay(benchmark::State &state)
{
    storeEach(state, withRuns(state, QStringLiteral("store"), 0), SyntheticFullSequence(kSerial, 0));
}
BENCHMARK(BM_StoreFullSequenceThroughTheRelay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Store8000RowsThroughTheRelay(benchmark::State &state)
{
    storeEach(state, withRuns(state, QStringLiteral("rows"), 0), ofRows(8000));
}
BENCHMARK(BM_Store8000RowsThroughTheRelay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Store8000RowsSqlite(benchmark::State &state)
{
    QTemporaryDir dir;
    storeEach(state, DatabaseTarget::parse({}, dir.filePath(QStringLiteral("results.sqlite"))), ofRows(8000));
}
BENCHMARK(BM_Store8000RowsSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
