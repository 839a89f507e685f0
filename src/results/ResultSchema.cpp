#include "results/ResultSchema.h"

#include <array>

namespace {

// %KEY% is a generated integer key, %REAL% a double-precision number.
const std::array<const char *, 9> kVersion1{{
    "CREATE TABLE schema_version (version INTEGER NOT NULL)",
    "CREATE TABLE runs (run_id TEXT PRIMARY KEY, program_name TEXT, program_version TEXT, program_build TEXT,"
    " host TEXT, user_name TEXT, start_time TEXT, end_time TEXT, bench TEXT, mode TEXT, operator TEXT,"
    " comments TEXT, log_name TEXT, scope_serial TEXT, scope_model TEXT, scope_firmware TEXT,"
    " scope_address INTEGER, scope_identification TEXT, self_cal_result TEXT, self_cal_seconds %REAL%,"
    " sequence_verdict TEXT)",
    "CREATE INDEX runs_scope_serial ON runs (scope_serial)",
    // The bench's instruments, then the compensation files loaded (role "compensation file").
    "CREATE TABLE instruments (run_id TEXT NOT NULL REFERENCES runs (run_id), ordinal INTEGER NOT NULL,"
    " role TEXT, address INTEGER, identification TEXT, file_modified TEXT, PRIMARY KEY (run_id, ordinal))",
    "CREATE TABLE tests (test_id %KEY%, run_id TEXT NOT NULL REFERENCES runs (run_id), ordinal INTEGER NOT NULL,"
    " name TEXT, verdict TEXT, start_time TEXT, end_time TEXT)",
    "CREATE INDEX tests_run_id ON tests (run_id)",
    "CREATE TABLE measurements (measurement_id %KEY%, run_id TEXT NOT NULL REFERENCES runs (run_id),"
    " test_id INTEGER NOT NULL REFERENCES tests (test_id), ordinal INTEGER NOT NULL, labels TEXT,"
    " low %REAL%, high %REAL%, measured %REAL%, unit TEXT, verdict TEXT, margin %REAL%, line TEXT)",
    "CREATE INDEX measurements_test_id ON measurements (test_id)",
    "INSERT INTO schema_version (version) VALUES (1)",
}};

QString inDialect(const char *statement, ResultSchema::Dialect dialect)
{
    const bool sqlite = dialect == ResultSchema::Dialect::Sqlite;
    return QString::fromLatin1(statement)
        .replace(QLatin1String("%KEY%"),
                 sqlite ? QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT") : QLatin1String("BIGSERIAL PRIMARY KEY"))
        .replace(QLatin1String("%REAL%"), sqlite ? QLatin1String("REAL") : QLatin1String("DOUBLE PRECISION"));
}

} // namespace

int ResultSchema::currentVersion()
{
    return 1;
}

QStringList ResultSchema::step(int version, Dialect dialect)
{
    QStringList statements;
    if (version == 1)
        for (const char *statement : kVersion1)
            statements.append(inDialect(statement, dialect));
    return statements;
}
