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

// Rows say what kind of limit they have and the share of the tolerance they used; the bench names its
// instruments; the questions the program asks have their indices. A first-schema row with two limits
// is a band around their middle, which is what its margin measured.
const std::array<const char *, 15> kVersion2{{
    "ALTER TABLE measurements ADD COLUMN limit_kind TEXT",
    "ALTER TABLE measurements ADD COLUMN nominal %REAL%",
    "ALTER TABLE measurements ADD COLUMN used %REAL%",
    "ALTER TABLE measurements ADD COLUMN digits INTEGER",
    "UPDATE measurements SET limit_kind = CASE WHEN low IS NOT NULL AND high IS NOT NULL THEN 'two-sided'"
    " WHEN low IS NOT NULL THEN 'at least' WHEN high IS NOT NULL THEN 'at most' ELSE 'none' END",
    "UPDATE measurements SET nominal = (low + high) / 2, used = margin WHERE limit_kind = 'two-sided'",
    "ALTER TABLE measurements DROP COLUMN margin",
    "ALTER TABLE instruments ADD COLUMN name TEXT",
    "ALTER TABLE runs ADD COLUMN self_cal_passed INTEGER",
    "UPDATE runs SET self_cal_passed = CASE WHEN self_cal_result LIKE '%succesfully performed%' THEN 1 ELSE 0 END"
    " WHERE self_cal_result IS NOT NULL",
    "CREATE INDEX measurements_run_id ON measurements (run_id)",
    "CREATE INDEX runs_serial_start ON runs (scope_serial, start_time)",
    "DROP INDEX runs_scope_serial",
    "CREATE INDEX tests_name ON tests (name)",
    "CREATE INDEX measurements_labels ON measurements (test_id, labels)",
}};

// PostgreSQL keeps times as timestamps and the measurements' test key as wide as the tests' own.
const std::array<const char *, 6> kVersion2Postgres{{
    "ALTER TABLE measurements ALTER COLUMN test_id TYPE BIGINT",
    "ALTER TABLE runs ALTER COLUMN start_time TYPE TIMESTAMPTZ USING start_time::timestamptz",
    "ALTER TABLE runs ALTER COLUMN end_time TYPE TIMESTAMPTZ USING end_time::timestamptz",
    "ALTER TABLE tests ALTER COLUMN start_time TYPE TIMESTAMPTZ USING start_time::timestamptz",
    "ALTER TABLE tests ALTER COLUMN end_time TYPE TIMESTAMPTZ USING end_time::timestamptz",
    "ALTER TABLE instruments ALTER COLUMN file_modified TYPE TIMESTAMPTZ USING file_modified::timestamptz",
}};

// The register of the lab's reference standards, the one of each model a station last used, the
// standards each run used, the run's calibration details, and the certificates issued: a certificate's
// number comes from its key, which neither SQLite (AUTOINCREMENT) nor PostgreSQL (a sequence) hands
// out twice. Their keys are the indices their questions need.
const std::array<const char *, 11> kVersion3{{
    "CREATE TABLE reference_standards (standard_id %KEY%, role TEXT, make_model TEXT NOT NULL,"
    " serial TEXT NOT NULL, calibration_date TEXT, due_date TEXT, certificate_number TEXT, calibrating_lab TEXT,"
    " UNIQUE (make_model, serial))",
    "CREATE TABLE station_standards (station TEXT NOT NULL, make_model TEXT NOT NULL, serial TEXT NOT NULL,"
    " PRIMARY KEY (station, make_model))",
    "CREATE TABLE run_standards (run_id TEXT NOT NULL REFERENCES runs (run_id), ordinal INTEGER NOT NULL,"
    " role TEXT, make_model TEXT, serial TEXT, certificate_number TEXT, calibrating_lab TEXT,"
    " calibration_date TEXT, due_date TEXT, registered INTEGER, PRIMARY KEY (run_id, ordinal))",
    "ALTER TABLE runs ADD COLUMN customer_name TEXT",
    "ALTER TABLE runs ADD COLUMN customer_address TEXT",
    "ALTER TABLE runs ADD COLUMN date_received TEXT",
    "ALTER TABLE runs ADD COLUMN condition_received TEXT",
    "ALTER TABLE runs ADD COLUMN ambient_temperature %REAL%",
    "ALTER TABLE runs ADD COLUMN relative_humidity %REAL%",
    "CREATE TABLE certificates (certificate_id %KEY%, run_id TEXT NOT NULL UNIQUE REFERENCES runs (run_id),"
    " number TEXT, issued TEXT, record_sha256 TEXT)",
    "CREATE UNIQUE INDEX certificates_number ON certificates (number)",
}};

// Each standard's specified accuracy per function (as the register holds it and as a run used it), the
// run's decision rule, the phase of a test in an as-found and as-left run, and per row its expanded
// uncertainty with the budget and the reading's reference (JSON), the test uncertainty ratio and the
// conformity under the rule; when a certificate was first printed whole (a number taken by a print
// that failed is printed again as the original, never reused; those issued before were printed).
const std::array<const char *, 20> kVersion4{{
    "ALTER TABLE reference_standards ADD COLUMN dc_percent %REAL%",
    "ALTER TABLE reference_standards ADD COLUMN dc_floor %REAL%",
    "ALTER TABLE reference_standards ADD COLUMN frequency_ppm %REAL%",
    "ALTER TABLE reference_standards ADD COLUMN amplitude_percent %REAL%",
    "ALTER TABLE reference_standards ADD COLUMN flatness_percent %REAL%",
    "ALTER TABLE run_standards ADD COLUMN dc_percent %REAL%",
    "ALTER TABLE run_standards ADD COLUMN dc_floor %REAL%",
    "ALTER TABLE run_standards ADD COLUMN frequency_ppm %REAL%",
    "ALTER TABLE run_standards ADD COLUMN amplitude_percent %REAL%",
    "ALTER TABLE run_standards ADD COLUMN flatness_percent %REAL%",
    "ALTER TABLE runs ADD COLUMN decision_rule TEXT",
    "ALTER TABLE tests ADD COLUMN phase TEXT",
    "ALTER TABLE measurements ADD COLUMN uncertainty %REAL%",
    "ALTER TABLE measurements ADD COLUMN no_uncertainty TEXT",
    "ALTER TABLE measurements ADD COLUMN tur %REAL%",
    "ALTER TABLE measurements ADD COLUMN conforms INTEGER",
    "ALTER TABLE measurements ADD COLUMN budget TEXT",
    "ALTER TABLE measurements ADD COLUMN reading_reference TEXT",
    "ALTER TABLE certificates ADD COLUMN printed TEXT",
    "UPDATE certificates SET printed = issued WHERE number IS NOT NULL",
}};

// A run's state ("INTERRUPTED" for one kept from its journal) and its duration on the monotonic clock.
const std::array<const char *, 2> kVersion5{{
    "ALTER TABLE runs ADD COLUMN run_state TEXT",
    "ALTER TABLE runs ADD COLUMN duration_seconds %REAL%",
}};

// Replaces the two type markers. For example "test_id %KEY%" becomes "test_id INTEGER PRIMARY KEY
// AUTOINCREMENT" for SQLite and "test_id BIGSERIAL PRIMARY KEY" for PostgreSQL. Other percent
// signs, such as those of a LIKE pattern, pass through unchanged.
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
    return 5;
}

QStringList ResultSchema::step(int version, Dialect dialect)
{
    QStringList statements;
    const auto add = [&](const auto &list) {
        for (const char *statement : list)
            statements.append(inDialect(statement, dialect));
    };
    if (version == 1)
        add(kVersion1);
    if (version == 2) {
        add(kVersion2);
        if (dialect == Dialect::Postgres)
            add(kVersion2Postgres);
    }
    if (version == 3)
        add(kVersion3);
    if (version == 4)
        add(kVersion4);
    if (version == 5)
        add(kVersion5);
    return statements;
}
