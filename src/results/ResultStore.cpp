#include "results/ResultStore.h"

#include "results/ResultSchema.h"
#include "results/UncertaintyJson.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <cmath>

namespace {

// A server that does not answer within this many seconds is down for this run; a statement that runs
// longer is stopped by the server.
constexpr int kConnectSeconds = 5;
constexpr int kStatementMilliseconds = 15000;
constexpr int kSqliteBusyMilliseconds = 5000;
// Serialises schema changes of programs meeting at one PostgreSQL server.
constexpr int kSchemaLock = 240424;

QVariant number(const std::optional<double> &value)
{
    return value && std::isfinite(*value) ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value);
}

QVariant time(const QDateTime &value)
{
    return value.isValid() ? QVariant(value.toUTC().toString(Qt::ISODateWithMs)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant date(const QDate &value)
{
    return value.isValid() ? QVariant(value.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
}

QString driverName(DatabaseTarget::Kind kind)
{
    return kind == DatabaseTarget::Kind::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString driverPackage(DatabaseTarget::Kind kind)
{
    return kind == DatabaseTarget::Kind::Postgres ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite");
}

} // namespace

QDateTime ResultStore::timeOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toUTC();
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

ResultStore::ResultStore(const DatabaseTarget &target)
    : m_target(target)
    , m_connection(QStringLiteral("results-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

ResultStore::~ResultStore()
{
    {
        QSqlDatabase db = database();
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase ResultStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool ResultStore::fail(const QString &what)
{
    m_error = what;
    return false;
}

bool ResultStore::prepare(QSqlQuery &query, const QString &statement)
{
    // PostgreSQL prepares on the server: a refusal or a time-out shows here, not as a later syntax error.
    if (query.prepare(statement))
        return true;
    return fail(query.lastError().text().trimmed());
}

bool ResultStore::exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    return fail(query.lastError().text().trimmed());
}

bool ResultStore::execBound(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!prepare(query, statement))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return exec(query);
}

bool ResultStore::run(const QString &statement)
{
    QSqlQuery query(database());
    if (query.exec(statement))
        return true;
    return fail(query.lastError().text().trimmed());
}

bool ResultStore::beginWriting()
{
    return run(isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

bool ResultStore::endTransaction(bool ok)
{
    if (ok && run(QStringLiteral("COMMIT")))
        return true;
    const QString error = m_error;
    run(QStringLiteral("ROLLBACK"));
    return fail(error);
}

bool ResultStore::open()
{
    if (m_open || m_failedToOpen)
        return m_open;
    m_failedToOpen = true;
    const QString driver = driverName(m_target.kind);
    if (m_target.kind == DatabaseTarget::Kind::None)
        return fail(QStringLiteral("no results database"));
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(QStringLiteral("the Qt SQL driver %1 is missing (package %2)").arg(driver, driverPackage(m_target.kind)));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connection);
    if (m_target.kind == DatabaseTarget::Kind::Sqlite) {
        const QFileInfo file(m_target.sqlitePath);
        if (file.exists() && !file.isFile())
            return fail(QStringLiteral("%1 is not a regular file").arg(m_target.sqlitePath));
        QDir().mkpath(file.absolutePath());
        db.setDatabaseName(m_target.sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyMilliseconds));
    } else {
        db.setHostName(m_target.host);
        db.setPort(m_target.port);
        db.setUserName(m_target.user);
        db.setDatabaseName(m_target.database);
        // No password here: the client library reads ~/.pgpass or PGPASSWORD itself.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;options='-c statement_timeout=%2'")
                                 .arg(kConnectSeconds)
                                 .arg(kStatementMilliseconds));
    }
    if (!db.open()) {
        m_unreachable = true;
        return fail(db.lastError().text().trimmed());
    }
    // SQLite checks its references only when asked, connection by connection.
    if (m_target.kind == DatabaseTarget::Kind::Sqlite && !run(QStringLiteral("PRAGMA foreign_keys = ON")))
        return false;
    m_open = ensureSchema();
    m_failedToOpen = !m_open;
    return m_open;
}

int ResultStore::schemaVersion()
{
    QSqlDatabase db = database();
    if (!db.tables().contains(QStringLiteral("schema_version")))
        return 0;
    QSqlQuery query(db);
    if (!prepare(query, QStringLiteral("SELECT MAX(version) FROM schema_version")) || !exec(query) || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool ResultStore::ensureSchema()
{
    const int version = schemaVersion();
    if (version < 0)
        return false;
    if (version > ResultSchema::currentVersion())
        return fail(QStringLiteral("the results database has schema %1, newer than this program's %2")
                        .arg(version)
                        .arg(ResultSchema::currentVersion()));
    return version == ResultSchema::currentVersion() || upgrade(version);
}

bool ResultStore::upgrade(int from)
{
    const bool sqlite = isSqlite();
    if (!beginWriting())
        return false;
    bool ok = true;
    if (!sqlite) {
        QSqlQuery lock(database());
        ok = prepare(lock, QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
        lock.addBindValue(kSchemaLock);
        ok = ok && exec(lock);
    }
    // Another program may have upgraded it while this one waited for the lock.
    const int now = ok ? schemaVersion() : -1;
    ok = ok && now >= 0;
    const auto dialect = sqlite ? ResultSchema::Dialect::Sqlite : ResultSchema::Dialect::Postgres;
    for (int version = qMax(from, now) + 1; ok && version <= ResultSchema::currentVersion(); ++version) {
        for (const QString &statement : ResultSchema::step(version, dialect))
            ok = ok && run(statement);
        if (ok && version > 1) {
            QSqlQuery mark(database());
            ok = prepare(mark, QStringLiteral("UPDATE schema_version SET version = ?"));
            mark.addBindValue(version);
            ok = ok && exec(mark);
        }
    }
    return endTransaction(ok);
}

ResultStore::Outcome ResultStore::store(const RunRecord &record)
{
    if (!open())
        return Outcome::Failed;
    if (!beginWriting())
        return Outcome::Failed;
    QSqlQuery known(database());
    bool ok = execBound(known, QStringLiteral("SELECT 1 FROM runs WHERE run_id = ?"), {record.runId});
    if (ok && known.next()) {
        run(QStringLiteral("ROLLBACK"));
        return Outcome::AlreadyStored;
    }
    known.finish();
    ok = ok && insertRun(record) && insertInstruments(record) && insertStandards(record) && insertTests(record);
    return endTransaction(ok) ? Outcome::Stored : Outcome::Failed;
}

bool ResultStore::insertRun(const RunRecord &r)
{
    QSqlQuery q(database());
    return execBound(
        q,
        QStringLiteral(
            "INSERT INTO runs (run_id, program_name, program_version, program_build, host, user_name, start_time,"
            " end_time, bench, mode, operator, comments, log_name, scope_serial, scope_model, scope_firmware,"
            " scope_address, scope_identification, self_cal_result, self_cal_seconds, sequence_verdict,"
            " self_cal_passed, customer_name, customer_address, date_received, condition_received,"
            " ambient_temperature, relative_humidity, decision_rule, run_state, duration_seconds)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QVariant(r.runId), text(r.programName), text(r.programVersion), text(r.programBuild), text(r.host),
         text(r.user), time(r.start), time(r.end), text(r.bench), text(r.mode), text(r.operatorName),
         text(r.comments), text(r.log), text(r.scopeSerial), text(r.scopeModel), text(r.scopeFirmware),
         QVariant(r.scopeAddress), text(r.scopeIdentification),
         r.selfCalibrationRan ? text(r.selfCalibrationResult) : text(QString()),
         r.selfCalibrationRan ? number(r.selfCalibrationSeconds) : number(std::nullopt),
         r.sequenceVerdict == RunState::None ? text(QString()) : text(RunStateName(r.sequenceVerdict)),
         r.selfCalibrationRan ? QVariant(r.selfCalibrationPassed ? 1 : 0) : QVariant(QMetaType(QMetaType::Int)),
         text(r.details.customerName), text(r.details.customerAddress), date(r.details.received),
         text(r.details.condition), number(r.details.temperature), number(r.details.humidity),
         QVariant(DecisionRuleName(r.decisionRule)), text(r.state), number(r.duration)});
}

bool ResultStore::insertInstruments(const RunRecord &r)
{
    QSqlQuery q(database());
    if (!prepare(q, QStringLiteral("INSERT INTO instruments (run_id, ordinal, role, address, identification,"
                                   " file_modified, name) VALUES (?, ?, ?, ?, ?, ?, ?)")))
        return false;
    int ordinal = 0;
    const auto insert = [&](const QString &role, const QVariant &address, const QString &identity, const QVariant &modified,
                            const QString &name) {
        for (const QVariant &value :
             {QVariant(r.runId), QVariant(++ordinal), QVariant(role), address, text(identity), modified, text(name)})
            q.addBindValue(value);
        return exec(q);
    };
    for (const RecordInstrument &i : r.instruments)
        if (!insert(i.role, QVariant(i.address), i.identification, time(QDateTime()), i.name))
            return false;
    for (const RecordFile &f : r.compensationFiles)
        if (!insert(QStringLiteral("compensation file"), QVariant(QMetaType(QMetaType::Int)), f.name, time(f.modified),
                    QString()))
            return false;
    return true;
}

bool ResultStore::insertStandards(const RunRecord &r)
{
    QSqlQuery q(database());
    if (!prepare(q, QStringLiteral("INSERT INTO run_standards (run_id, ordinal, role, make_model, serial,"
                                   " certificate_number, calibrating_lab, calibration_date, due_date, registered%1)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?%2)")
                        .arg(StandardAccuracy::columnList(), QStringLiteral(", ?").repeated(StandardAccuracy::fields().size()))))
        return false;
    int ordinal = 0;
    for (const RecordStandard &s : r.standards) {
        for (const QVariant &value : {QVariant(r.runId), QVariant(++ordinal), text(s.role), text(s.makeModel),
                                      text(s.serial), text(s.certificate), text(s.calibratingLab), date(s.calibrated),
                                      date(s.due), QVariant(s.registered ? 1 : 0)})
            q.addBindValue(value);
        for (const StandardAccuracy::Field &field : StandardAccuracy::fields())
            q.addBindValue(number(s.accuracy.*field.value));
        if (!exec(q))
            return false;
    }
    return true;
}

bool ResultStore::insertTests(const RunRecord &r)
{
    QSqlQuery q(database());
    if (!prepare(q, QStringLiteral("INSERT INTO tests (run_id, ordinal, name, verdict, start_time, end_time, phase)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING test_id")))
        return false;
    int ordinal = 0;
    for (const RecordTest &test : r.tests) {
        for (const QVariant &value : {QVariant(r.runId), QVariant(++ordinal), text(test.name),
                                      test.verdict == TestVerdict::None ? text(QString()) : text(TestVerdictName(test.verdict)),
                                      time(test.start),
                                      time(test.end), test.phase.isEmpty() ? text(QString()) : text(test.phase)})
            q.addBindValue(value);
        if (!exec(q))
            return false;
        if (!q.next())
            return fail(QStringLiteral("no test_id came back"));
        const qlonglong testId = q.value(0).toLongLong();
        q.finish();
        if (!insertMeasurements(r, test, testId))
            return false;
    }
    return true;
}

bool ResultStore::insertMeasurements(const RunRecord &r, const RecordTest &test, qlonglong testId)
{
    QSqlQuery q(database());
    if (!prepare(q, QStringLiteral("INSERT INTO measurements (run_id, test_id, ordinal, labels, low, high, measured, unit,"
                                   " verdict, used, line, limit_kind, nominal, digits, uncertainty, no_uncertainty, tur,"
                                   " conforms, budget, reading_reference)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    int ordinal = 0;
    for (const RecordMeasurement &m : test.measurements) {
        const QString labels =
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(m.labels)).toJson(QJsonDocument::Compact));
        for (const QVariant &value :
             {QVariant(r.runId), QVariant(testId), QVariant(++ordinal), QVariant(labels), number(m.low),
              number(m.high), number(m.measured), text(m.unit), m.verdict == RowVerdict::None ? text(QString()) : text(RowVerdictName(m.verdict)),
              number(m.used()), text(m.line), QVariant(LimitKindName(m.kind)), number(m.nominal), QVariant(m.digits),
              number(m.uncertainty), m.noUncertainty.isEmpty() ? text(QString()) : text(m.noUncertainty), number(m.tur),
              m.conforms ? QVariant(*m.conforms ? 1 : 0) : QVariant(QMetaType(QMetaType::Int)),
              m.budget.isEmpty() ? text(QString()) : text(CompactText(BudgetArray(m.budget))),
              m.reference.isEmpty() ? text(QString()) : text(CompactText(ReferenceObject(m.reference)))})
            q.addBindValue(value);
        if (!exec(q))
            return false;
    }
    return true;
}

QList<StoredRun> ResultStore::runsOfSerial(const QString &serial)
{
    QList<StoredRun> runs;
    if (!open())
        return runs;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!execBound(q, QStringLiteral("SELECT run_id, start_time, scope_model, sequence_verdict FROM runs"
                                     " WHERE scope_serial = ? ORDER BY start_time"),
                   {serial}))
        return runs;
    while (q.next())
        runs.append({q.value(0).toString(), timeOf(q.value(1)).toString(Qt::ISODateWithMs), q.value(2).toString(),
                     RunStateNamed(q.value(3).toString())});
    return runs;
}
