// The results database with 10 million measurement rows (100,000 runs of 1,000 scopes, 9 tests and 100
// rows each): one run's certificate data and one serial's history, on SQLite and on a private
// PostgreSQL server. The rows are made by the database itself in one statement per table.
#include "results/ResultReader.h"
#include "results/ResultSchema.h"
#include "results/ResultStore.h"
#include "support/PrivatePostgres.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

// The fixed keys read below depend on this count: run r54321 exists only while it is at least
// 54,321. The other tables scale with it, to 900,000 tests and 10,000,000 measurements, which
// still fit an int.
constexpr int kRuns = 100000;

// Runs r1..r100000 (scope Bnnnnnn, one run in 1,000 of each), their nine tests, a hundred rows each.
QStringList fillStatements(bool sqlite)
{
    // SQLite gets its row numbers from a recursive query placed before the INSERT. PostgreSQL
    // needs no prefix, since its numbers come from generate_series in the FROM clause.
    const auto series = [sqlite](int count) {
        return sqlite ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(count)
                      : QString();
    };
    // Both forms call the source n and its column i, so the SELECT texts below can be shared by
    // the two databases.
    const auto from = [&](int count) {
        return sqlite ? QStringLiteral(" FROM n") : QStringLiteral(" FROM generate_series(1, %1) AS n(i)").arg(count);
    };
    // Runs start ten minutes apart: r1 at 00:10 on 1 January 2020, r144 at midnight a day after
    // the base time.
    const QString time = sqlite ? QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ', '2020-01-01', '+' || (i * 600) || ' seconds')")
                                : QStringLiteral("TIMESTAMPTZ '2020-01-01 00:00:00+00' + i * INTERVAL '600 seconds'");
    // The serial is the remainder padded to six digits. For i = 54321 the remainder is 321,
    // '000000321' is cut to its last six characters, and the serial is B000321.
    const QString serial = sqlite ? QStringLiteral("'B' || substr('000000' || (i % 1000), -6)")
                                  : QStringLiteral("'B' || lpad((i % 1000)::text, 6, '0')");
    // The keys are computed from i with integer division, so the tables agree without a lookup.
    // Measurement 101 gives run r2, ordinal 1 and test_id 1 * 9 + 100 % 9 + 1 = 11, and test 11 in
    // turn computes to run r2. A run's hundred rows spread over its nine tests as one test with 12
    // rows and eight with 11. ANALYZE comes last so that the planner's statistics describe the
    // filled tables.
    return {
        series(kRuns) + QStringLiteral("INSERT INTO runs (run_id, start_time, scope_serial, scope_model, operator,"
                                           " sequence_verdict) SELECT 'r' || i, ")
            + time + QStringLiteral(", ") + serial + QStringLiteral(", 'TDS 420A', 'Ann', 'Passed'") + from(kRuns),
        series(kRuns * 9) + QStringLiteral("INSERT INTO tests (test_id, run_id, ordinal, name, verdict) SELECT i,"
                                               " 'r' || ((i - 1) / 9 + 1), (i - 1) % 9 + 1, 'Test ' || ((i - 1) % 9 + 1),"
                                               " 'PASS'") + from(kRuns * 9),
        series(kRuns * 100) + QStringLiteral("INSERT INTO measurements (run_id, test_id, ordinal, labels, low, high,"
                                                 " measured, unit, verdict, used, limit_kind, nominal, digits, line)"
                                                 " SELECT 'r' || ((i - 1) / 100 + 1), ((i - 1) / 100) * 9 + (i - 1) % 9 + 1,"
                                                 " (i - 1) % 100 + 1, '[\"CH 1\"]', 0.99, 1.01, 1.0, 'V', 'PASS', 0,"
                                                 " 'two-sided', 1.0, 5, ' CH 1 row'") + from(kRuns * 100),
        QStringLiteral("ANALYZE"),
    };
}

// A database of 10 million rows behind one target, made once per benchmark program.
struct FilledDatabase
{
    // Kept here so that the server object lives as long as the target pointing at it; null for
    // SQLite.
    std::unique_ptr<PrivatePostgres> postgres;
    // The folder and the SQLite file in it are removed when this object is destroyed, at program
    // exit.
    QTemporaryDir dir;
    DatabaseTarget target;
    // Empty means the database is filled and usable.
    QString error;
};

// Returns the cached database for one engine, building it on the first call. The pointer stays
// owned by the static slot, and a failure is reported through its error field, not by null.
FilledDatabase *filled(bool sqlite)
{
    static std::unique_ptr<FilledDatabase> databases[2];
    std::unique_ptr<FilledDatabase> &slot = databases[sqlite ? 0 : 1];
    // The benchmark library may call a benchmark function several times with different iteration
    // counts, and this keeps the fill from being repeated. A failed attempt is cached too, so
    // later benchmarks on that engine skip with the same error at once.
    if (slot)
        return slot.get();
    slot = std::make_unique<FilledDatabase>();
    FilledDatabase &d = *slot;
    if (sqlite) {
        d.target = DatabaseTarget::parse({}, d.dir.filePath(QStringLiteral("results.sqlite")));
    } else {
        d.postgres = std::make_unique<PrivatePostgres>();
        if (!d.postgres->error().isEmpty() || !d.postgres->createDatabase(QStringLiteral("big"))) {
            d.error = QStringLiteral("no PostgreSQL server: ") + d.postgres->error();
            return &d;
        }
        d.target = DatabaseTarget::parse(d.postgres->url(QStringLiteral("big")), {});
    }
    {
        // The inner block ends the store before the fill opens a connection of its own.
        ResultStore store(d.target);   // the tables, as the program makes them
        if (!store.open()) {
            d.error = store.error();
            return &d;
        }
    }
    const QString connection = QStringLiteral("fill");
    {
        // The handle and the query live in this block because Qt wants no object using a
        // connection when removeDatabase is called. That also frees the name "fill" for the other
        // engine.
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), connection);
        if (sqlite) {
            db.setDatabaseName(d.target.sqlitePath);
        } else {
            // The PostgreSQL client library takes a host name that starts with a slash as the
            // folder of a Unix socket.
            db.setHostName(d.postgres->socketFolder());
            db.setUserName(d.postgres->user());
            db.setDatabaseName(QStringLiteral("big"));
        }
        if (!db.open())
            d.error = db.lastError().text();
        QSqlQuery q(db);
        // The first error is kept and stops the rest, including one from a failed open above.
        for (const QString &statement : fillStatements(sqlite))
            if (d.error.isEmpty() && !q.exec(statement))
                d.error = q.lastError().text();
    }
    QSqlDatabase::removeDatabase(connection);
    return &d;
}

// Runs a read against the filled database as long as the benchmark asks; the read returns what it
// found (rows or runs), or nothing with the reader's error.
template<typename Read>
void timedRead(benchmark::State &state, bool sqlite, const char *counter, Read read)
{
    // The fill happens before the timing loop, so its cost is not part of the measured time.
    FilledDatabase *d = filled(sqlite);
    if (!d->error.isEmpty()) {
        state.SkipWithError(qPrintable(d->error));
        return;
    }
    ResultStore store(d->target);
    ResultReader reader(store);
    int found = 0;
    for (auto _ : state) {
        // An empty optional means the read failed; zero is a valid count and goes on.
        const std::optional<int> count = read(reader);
        if (!count) {
            state.SkipWithError(qPrintable(reader.error()));
            return;
        }
        found = *count;
    }
    // The count of the last iteration is reported beside the time, so a read that finds too little
    // shows up in the output.
    state.counters[counter] = found;
}

void certificateRead(benchmark::State &state, bool sqlite)
{
    // Adding up the measurements of each test gives 100 for a completely read run.
    timedRead(state, sqlite, "rows", [](ResultReader &reader) -> std::optional<int> {
        const auto record = reader.record(QStringLiteral("r54321"));
        if (!record)
            return std::nullopt;
        int rows = 0;
        for (const RecordTest &test : record->tests)
            rows += static_cast<int>(test.measurements.size());
        return rows;
    });
}

void historyRead(benchmark::State &state, bool sqlite)
{
    timedRead(state, sqlite, "runs", [](ResultReader &reader) -> std::optional<int> {
        // The fill holds 100 runs of this serial: r321, r1321 and so on up to r99321.
        const auto history = reader.historyOfSerial(QStringLiteral("B000321"));
        return history ? std::optional<int>(static_cast<int>(history->size())) : std::nullopt;
    });
}

void BM_CertificateOfOneRunAmong10MillionRows_Sqlite(benchmark::State &state) { certificateRead(state, true); }
void BM_HistoryOfOneSerialAmong10MillionRows_Sqlite(benchmark::State &state) { historyRead(state, true); }
void BM_CertificateOfOneRunAmong10MillionRows_Postgres(benchmark::State &state) { certificateRead(state, false); }
void BM_HistoryOfOneSerialAmong10MillionRows_Postgres(benchmark::State &state) { historyRead(state, false); }

BENCHMARK(BM_CertificateOfOneRunAmong10MillionRows_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryOfOneSerialAmong10MillionRows_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertificateOfOneRunAmong10MillionRows_Postgres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryOfOneSerialAmong10MillionRows_Postgres)->Unit(benchmark::kMillisecond);

} // namespace
