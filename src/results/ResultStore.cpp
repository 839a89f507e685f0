/*
 * Writes run records into a SQLite or PostgreSQL database and reads back the runs stored for one
 * serial. store() opens the connection on first use, brings the schema up to date, then inserts
 * the run, its instruments, standards, tests and measurements in one transaction, so a record is
 * there whole or not at all. Statements pass through bounded(), which puts a deadline on a
 * server's socket; once that is missed, m_cut and m_failedToOpen end this store's use of the
 * connection. Helpers report failure as false or null, with the text in m_error.
 */
#include "results/ResultStore.h"

#include "results/CallBound.h"
#include "results/ResultSchema.h"
#include "results/ResultSessions.h"
#include "results/UncertaintyJson.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <cmath>

#include <dlfcn.h>

namespace {

// The server stops a statement of ours a second before the client cuts the connection, so a server that
// still answers says so itself.
constexpr int kServerStatementMilliseconds = (ResultStore::kStatementSeconds - 1) * 1000;
// How long SQLite keeps retrying while another program holds the lock. Writers meet that wait at
// BEGIN IMMEDIATE, before anything has been inserted.
constexpr int kSqliteBusyMilliseconds = 5000;
// SQLSTATE of a statement the server stopped at its time-out, and of a server shutting down.
const QString kQueryCanceled = QStringLiteral("57014");
const QString kAdminShutdown = QStringLiteral("57P01");
// On PostgreSQL rows go many to a statement, as many as keep its values well under the server's limit
// of 65,535 parameters.
constexpr qsizetype kValuesPerStatement = 30000;
// The statements a connection keeps prepared: every fixed text of ours, and some of the rows' texts.
constexpr qsizetype kMostKeptStatements = 96;
// Serialises schema changes of programs meeting at one PostgreSQL server.
constexpr int kSchemaLock = 240424;

// A missing, infinite or NaN value becomes a NULL that still has the type double; a measured 0
// stays 0.
QVariant number(const std::optional<double> &value)
{
    return value && std::isfinite(*value) ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

// Only a null string becomes NULL; an empty but non-null one is stored as "". Callers that want
// NULL for an empty value pass QString() themselves.
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value);
}

// Times go out as UTC text of one form, so 14:30 at +02:00 becomes 12:30:00.000Z. In SQLite's text
// columns that makes sorting by text the same as sorting by time.
QVariant time(const QDateTime &value)
{
    return value.isValid() ? QVariant(value.toUTC().toString(Qt::ISODateWithMs)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant date(const QDate &value)
{
    return value.isValid() ? QVariant(value.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
}

// Every kind but Postgres gets the SQLite driver here, None too; open() turns None away before the
// name is used.
QString driverName(DatabaseTarget::Kind kind)
{
    return kind == DatabaseTarget::Kind::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString driverPackage(DatabaseTarget::Kind kind)
{
    return kind == DatabaseTarget::Kind::Postgres ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite");
}

// The two calls of the server's client library this store needs beside Qt SQL, from the library the
// driver has already loaded (so nothing more is linked or installed).
struct ClientLibrary
{
    int (*socket)(const void *) = nullptr;
    int (*status)(const void *) = nullptr;
};

// RTLD_NOLOAD finds the library only if it is loaded already; otherwise both pointers stay null
// and callers do without them. The answer is cached for the whole process, so it must not be asked
// for too early: callers test for a connection handle first, which exists only once the driver has
// loaded.
const ClientLibrary &clientLibrary()
{
    static const ClientLibrary library = [] {
        ClientLibrary found;
        if (void *handle = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD)) {
            found.socket = reinterpret_cast<int (*)(const void *)>(dlsym(handle, "PQsocket"));
            found.status = reinterpret_cast<int (*)(const void *)>(dlsym(handle, "PQstatus"));
        }
        return found;
    }();
    return library;
}

// PQstatus's CONNECTION_BAD.
constexpr int kConnectionBad = 1;

// Null for SQLite, for an invalid connection and for a handle of another type, so a foreign
// pointer is never passed to the client library.
const void *connectionHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver names the client library's connection by its struct.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    // constData points at the pointer stored in the variant, not at the connection itself, hence
    // the one dereference.
    return *static_cast<void *const *>(handle.constData());
}

QString firstLine(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return {};
}

QString noAnswer()
{
    return QStringLiteral("no answer within %1 s").arg(ResultStore::kStatementSeconds);
}

} // namespace

// Takes both forms a time column comes back in: a date-time from PostgreSQL's timestamps, and the
// ISO text that time() wrote to SQLite. NULL and unreadable text both give an invalid QDateTime.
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

// The cast gives null for no sessions or for sessions of another class, and connectionFor gives ""
// for SQLite or another thread. In these cases the store keeps the private name made by the first
// constructor, and closes that connection itself.
ResultStore::ResultStore(const DatabaseTarget &target, DatabaseSessions *sessions)
    : ResultStore(target)
{
    m_sessions = dynamic_cast<ResultSessions *>(sessions);
    const QString shared = m_sessions ? m_sessions->connectionFor(target) : QString();
    if (!shared.isEmpty()) {
        m_connection = shared;
        m_shared = true;
    }
}

ResultStore::~ResultStore()
{
    // A shared connection stays open for the next command; the sessions close it at the end.
    if (m_shared)
        return;
    m_kept.clear();
    {
        // The handle must be gone before removeDatabase, so it lives in a block of its own; the
        // kept queries were cleared above for the same reason.
        QSqlDatabase db = database();
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// The false matters: by default Qt would reopen a closed connection here, and one that was cut off
// would come back unnoticed.
QSqlDatabase ResultStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool ResultStore::fail(const QString &what)
{
    m_error = what;
    return false;
}

// Sorts a failed call into a fault and a message, and returns false so callers can chain it with
// ||. The time-out code is tested first, then a lost connection; what is left is a refusal by a
// database that still answers, told in its own first line.
bool ResultStore::failWith(const QSqlError &error)
{
    // After a cut every call fails on the closed connection: the cause stays the one that cut it.
    if (m_cut)
        return false;
    if (error.nativeErrorCode() == kQueryCanceled) {
        m_fault = Fault::NoAnswer;
        return fail(noAnswer());
    }
    if (error.nativeErrorCode() == kAdminShutdown || connectionLost()) {
        m_fault = Fault::ConnectionLost;
        return fail(QStringLiteral("the server restarted"));
    }
    m_fault = Fault::Refused;
    const QString line = firstLine(error.databaseText());
    return fail(line.isEmpty() ? firstLine(error.text()) : line);
}

// Minus one means there is no socket to watch, as with SQLite; bounded() then makes its calls
// directly, without a deadline.
int ResultStore::connectionSocket() const
{
    const void *connection = connectionHandle(database());
    return connection && clientLibrary().socket ? clientLibrary().socket(connection) : -1;
}

// PQstatus tells what the client library has noticed so far and sends nothing, so this costs no
// round trip. A server that went away unnoticed shows up only at the next statement.
bool ResultStore::connectionLost() const
{
    const void *connection = connectionHandle(database());
    return connection && clientLibrary().status && clientLibrary().status(connection) == kConnectionBad;
}

// Runs one blocking call under a deadline. Calls that may wait for the server belong in here,
// since a stalled one would otherwise hold the thread with no limit of ours.
bool ResultStore::bounded(const std::function<bool()> &call)
{
    // A connection cut at its bound is not used again.
    if (m_cut)
        return false;
    if (m_socket < 0)
        return call();
    // The earlier limit wins: a statement begun with 2 s left of the store's time gets 2 s, not
    // the full kStatementSeconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStatementSeconds);
    if (m_storeDeadline)
        deadline = std::min(deadline, *m_storeDeadline);
    m_bound->arm(m_socket, deadline);
    const bool ok = call();
    // When disarm returns true the deadline has struck, and the call's own result is dropped even
    // if it was a success, because the connection is no longer usable.
    if (m_bound->disarm()) {
        cutOff();
        return false;
    }
    return ok;
}

// Ends this store's use of the connection for good: m_cut stops later calls in bounded() and keeps
// failWith from replacing the cause, while m_failedToOpen stops open() from connecting again. A
// later store on a shared connection finds it not ready and makes it anew.
void ResultStore::cutOff()
{
    m_fault = Fault::NoAnswer;
    m_cut = true;
    fail(noAnswer());
    // The connection is gone; a server that stalled is not asked again by this store.
    if (m_shared)
        m_sessions->setReady(m_connection, false);
    m_kept.clear();
    database().close();
    m_socket = -1;
    m_open = false;
    m_failedToOpen = true;
}

bool ResultStore::prepare(QSqlQuery &query, const QString &statement)
{
    // PostgreSQL prepares on the server: a refusal or a time-out shows here, not as a later syntax error.
    return bounded([&] { return query.prepare(statement); }) || failWith(query.lastError());
}

bool ResultStore::exec(QSqlQuery &query)
{
    return bounded([&] { return query.exec(); }) || failWith(query.lastError());
}

// Prepares and runs a text once on the caller's query; the values fill the question marks in
// order, so their number and order must match the text.
bool ResultStore::execBound(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!prepare(query, statement))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return exec(query);
}

QHash<QString, std::shared_ptr<QSqlQuery>> &ResultStore::keptStatements()
{
    return m_shared ? m_sessions->kept(m_connection) : m_kept;
}

// Returns the query that holds the result: either the caller's own, which must therefore outlive
// its use, or one kept with the connection. Callers finish() it when done, since a kept one is
// used again by the next call with the same text.
QSqlQuery *ResultStore::execKept(QSqlQuery &own, const QString &statement, const QVariantList &values)
{
    // SQLite keeps a read lock while a statement of it is not reset, which would hold back every other
    // writer: only a server's statements are kept.
    if (isSqlite())
        return execBound(own, statement, values) ? &own : nullptr;
    auto &kept = keptStatements();
    QSqlQuery *query = &own;
    if (const auto found = kept.constFind(statement); found != kept.constEnd()) {
        query = found->get();
    } else {
        // A text with its rows' count in it may be new each time: past this many, it is prepared apart.
        if (kept.size() < kMostKeptStatements) {
            auto made = std::make_shared<QSqlQuery>(database());
            query = made.get();
            if (!prepare(*query, statement))
                return nullptr;
            // Kept only once prepare has succeeded, so a refused text is prepared afresh next
            // time. Nothing is evicted: the texts that came first hold their places until the
            // connection's statements are dropped.
            kept.insert(statement, made);
        } else if (!prepare(own, statement)) {
            return nullptr;
        }
        query->setForwardOnly(true);
    }
    for (const QVariant &value : values)
        query->addBindValue(value);
    return exec(*query) ? query : nullptr;
}

// The text last prepared on this query is remembered in the caller's string, so 200 rows with one
// text cost one prepare and 200 executions. It is set only after a successful prepare; a failed
// one is not mistaken for done.
QSqlQuery *ResultStore::execSame(QSqlQuery &query, QString &prepared, const QString &statement, const QVariantList &values)
{
    if (statement != prepared) {
        if (!prepare(query, statement))
            return nullptr;
        prepared = statement;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    return exec(query) ? &query : nullptr;
}

// For texts without values, such as BEGIN, COMMIT and the schema's statements; they are executed
// directly and not prepared or kept.
bool ResultStore::run(const QString &statement)
{
    QSqlQuery query(database());
    return bounded([&] { return query.exec(statement); }) || failWith(query.lastError());
}

// IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would start as a reader, and turning
// into a writer later can fail when another program has written in between. PostgreSQL needs no
// such lock to begin.
bool ResultStore::beginWriting()
{
    return run(isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

// A failed COMMIT falls through to the ROLLBACK as well, so no transaction stays open on a shared
// connection that still answers. The message is saved first because a failing ROLLBACK would
// overwrite it, and the caller needs the first cause.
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
    // Set before anything is tried, so each early return below counts as a failed opening and
    // later calls return at once. Only success clears it.
    m_failedToOpen = true;
    if (reuse())
        return true;
    const QString driver = driverName(m_target.kind);
    if (m_target.kind == DatabaseTarget::Kind::None)
        return fail(QStringLiteral("no results database"));
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(QStringLiteral("the Qt SQL driver %1 is missing (package %2)").arg(driver, driverPackage(m_target.kind)));
    // A shared name may be registered already, closed by reuse() or left by a failed opening. It
    // is then set up again in place, as adding the same name twice would replace a connection that
    // may be in use.
    QSqlDatabase db =
        QSqlDatabase::contains(m_connection) ? database() : QSqlDatabase::addDatabase(driver, m_connection);
    if (m_target.kind == DatabaseTarget::Kind::Sqlite) {
        const QFileInfo file(m_target.sqlitePath);
        if (file.exists() && !file.isFile())
            return fail(QStringLiteral("%1 is not a regular file").arg(m_target.sqlitePath));
        // SQLite makes a missing file itself but not its folder. If this fails, the open below
        // reports it.
        QDir().mkpath(file.absolutePath());
        db.setDatabaseName(m_target.sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyMilliseconds));
    } else {
        db.setHostName(m_target.host);
        db.setUserName(m_target.user);
        db.setDatabaseName(m_target.database);
        // Several hosts have a port each, in the client library's own list form.
        QString options = m_target.ports.isEmpty() ? QString() : QStringLiteral("port=%1;").arg(m_target.ports);
        // One port goes through Qt's own setting; a list cannot, and is passed in the options
        // instead.
        if (m_target.ports.isEmpty())
            db.setPort(m_target.port);
        // No password here: the client library reads ~/.pgpass or PGPASSWORD itself.
        db.setConnectOptions(options
                             + QStringLiteral("connect_timeout=%1;options='-c statement_timeout=%2'")
                                   .arg(kConnectSeconds)
                                   .arg(kServerStatementMilliseconds));
    }
    // This call is outside bounded(), as there is no socket yet; for a server, connect_timeout
    // limits it.
    if (!db.open()) {
        m_fault = Fault::Unreachable;
        const QString line = firstLine(db.lastError().databaseText());
        return fail(line.isEmpty() ? firstLine(db.lastError().text()) : line);
    }
    // Taken before the first statement, so that the schema check and upgrade already run under the
    // deadline.
    m_socket = connectionSocket();
    if (m_socket >= 0)
        m_bound = std::make_unique<CallBound>();
    // SQLite checks its references only when asked, connection by connection.
    if (m_target.kind == DatabaseTarget::Kind::Sqlite && !run(QStringLiteral("PRAGMA foreign_keys = ON")))
        return false;
    m_open = ensureSchema();
    m_failedToOpen = !m_open;
    // Once marked ready, the connection is taken up by later stores in reuse() without another
    // schema check.
    if (m_shared)
        m_sessions->setReady(m_connection, m_open);
    return m_open;
}

// Takes over a shared connection that an earlier store opened and checked. False sends open() on
// to connect: for a private connection, for a name not yet registered, or for one found closed,
// not ready or lost.
bool ResultStore::reuse()
{
    if (!m_shared || !QSqlDatabase::contains(m_connection))
        return false;
    QSqlDatabase db = database();
    // A connection the server ended (a restart) is made anew.
    if (!db.isOpen() || !m_sessions->ready(m_connection) || connectionLost()) {
        // Dropping the ready mark also drops the statements prepared on the old connection, which
        // mean nothing to a new one; this comes before the close.
        m_sessions->setReady(m_connection, false);
        db.close();
        return false;
    }
    m_socket = connectionSocket();
    if (m_socket >= 0)
        m_bound = std::make_unique<CallBound>();
    m_open = true;
    m_failedToOpen = false;
    return true;
}

// Gives 0 for a database without the schema_version table, which is a new one, and -1 when the
// question itself failed. The two must stay apart: 0 leads to creating the tables, -1 to giving
// up.
int ResultStore::schemaVersion()
{
    QSqlDatabase db = database();
    bool known = false;
    // The driver asks the server's catalogue: that call is bounded as every other.
    if (!bounded([&] { known = db.tables().contains(QStringLiteral("schema_version")); return true; }))
        return -1;
    if (!known)
        return 0;
    QSqlQuery query(db);
    if (!prepare(query, QStringLiteral("SELECT MAX(version) FROM schema_version")) || !exec(query) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// With a current version of 5, a database at 5 is used as it is, one at 3 is upgraded by steps 4
// and 5, and one at 6 is refused, because this program does not know what a newer schema changed.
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

// Runs the missing steps in one transaction, so a failure halfway leaves the database at its old
// version. Both databases can roll back changes to tables.
bool ResultStore::upgrade(int from)
{
    const bool sqlite = isSqlite();
    if (!beginWriting())
        return false;
    bool ok = true;
    // SQLite's BEGIN IMMEDIATE already keeps other writers out. On PostgreSQL this lock does so
    // among programs that ask for it, and it ends by itself with the transaction.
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
    // Starts from the version read under the lock. If from was 3 and another program has reached 5
    // meanwhile, the loop starts at 6 and runs nothing; if it is still 3, steps 4 and 5 run.
    for (int version = qMax(from, now) + 1; ok && version <= ResultSchema::currentVersion(); ++version) {
        for (const QString &statement : ResultSchema::step(version, dialect))
            ok = ok && run(statement);
        // Step 1 inserts the version row itself; later steps update that single row, which is why
        // the statement needs no WHERE.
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
    // The limit for the whole record starts after open(), so connecting and upgrading do not use
    // it up. It is reset afterwards, leaving later calls with the limit per statement alone.
    m_storeDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStoreSeconds);
    const Outcome outcome = storeWithin(record);
    m_storeDeadline.reset();
    return outcome;
}

// Looks for the run first, so sending a record again after a lost answer stores nothing twice. On
// PostgreSQL two programs may both find it absent; the primary key of runs then fails the second,
// and its next try reports AlreadyStored.
ResultStore::Outcome ResultStore::storeWithin(const RunRecord &record)
{
    if (!beginWriting())
        return Outcome::Failed;
    QSqlQuery own(database());
    QSqlQuery *known = execKept(own, QStringLiteral("SELECT 1 FROM runs WHERE run_id = ?"), {record.runId});
    bool ok = known != nullptr;
    if (ok && known->next()) {
        // The result is released before the transaction ends, which also leaves a kept statement
        // ready for the next record.
        known->finish();
        run(QStringLiteral("ROLLBACK"));
        return Outcome::AlreadyStored;
    }
    if (known)
        known->finish();
    // The order follows the references: the runs row must exist before rows that name its run_id,
    // and tests before their measurements. The first failure skips the rest.
    ok = ok && insertRun(record) && insertInstruments(record) && insertStandards(record) && insertTests(record);
    return endTransaction(ok) ? Outcome::Stored : Outcome::Failed;
}

// Values are matched to columns by position alone, so a new column needs its name, its question
// mark and its value at the same place in all three lists. A self-calibration that did not run
// leaves its columns NULL, which keeps it apart from one that failed (0).
bool ResultStore::insertRun(const RunRecord &r)
{
    QSqlQuery own(database());
    return execKept(
        own,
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
         QVariant(DecisionRuleName(r.decisionRule)), text(r.state), number(r.duration)})
           != nullptr;
}

// Width 3 and two rows give head, " VALUES (?, ?, ?), (?, ?, ?)", then tail. The tail follows
// directly, so it must begin with its own space; width must be at least 1.
QString ResultStore::rowsStatement(const QString &head, qsizetype width, qsizetype rows, const QString &tail)
{
    const QString row = QLatin1Char('(') + QStringLiteral("?, ").repeated(width - 1) + QStringLiteral("?)");
    QStringList all(rows, row);
    return head + QStringLiteral(" VALUES ") + all.join(QStringLiteral(", ")) + tail;
}

// Sends rows of equal width in chunks; the first row sets the width for all. At 20 values a row,
// PostgreSQL takes 30000 / 20 = 1500 rows to a statement, so 3200 rows go as 1500, 1500 and 200.
// No rows is a success without a statement. The callback gets each row that a RETURNING tail hands
// back.
bool ResultStore::insertRows(const QString &head, const QList<QVariantList> &rows, const QString &tail,
                             const std::function<void(const QSqlQuery &)> &returned)
{
    if (rows.isEmpty())
        return true;
    const qsizetype width = rows.first().size();
    // SQLite has no round trips to save: one row's statement, prepared once, serves every row.
    const qsizetype chunk = isSqlite() ? 1 : std::max<qsizetype>(1, kValuesPerStatement / width);
    QSqlQuery sqliteRow(database());
    QString sqliteText;
    for (qsizetype at = 0; at < rows.size(); at += chunk) {
        const qsizetype count = std::min(chunk, rows.size() - at);
        QVariantList values;
        values.reserve(count * width);
        // Flattened row after row, the order in which the question marks of the statement stand.
        for (qsizetype i = at; i < at + count; ++i)
            values.append(rows[i]);
        // Whole chunks share one kept statement; only a shorter last one has a text of its own. On SQLite
        // the one row's statement is prepared once for the call.
        const QString statement = rowsStatement(head, width, count, tail);
        QSqlQuery own(database());
        QSqlQuery *q = isSqlite() ? execSame(sqliteRow, sqliteText, statement, values) : execKept(own, statement, values);
        if (!q)
            return false;
        while (returned && q->next())
            returned(*q);
        q->finish();
    }
    return true;
}

// Instruments and compensation files share one table and one count of ordinals, taken from the
// rows so far: after three instruments, the first file gets 4. A file has no address, and its name
// goes into the identification column.
bool ResultStore::insertInstruments(const RunRecord &r)
{
    QList<QVariantList> rows;
    const auto add = [&](const QString &role, const QVariant &address, const QString &identity, const QVariant &modified,
                         const QString &name) {
        rows.append({QVariant(r.runId), QVariant(int(rows.size()) + 1), QVariant(role), address, text(identity), modified,
                     text(name)});
    };
    for (const RecordInstrument &i : r.instruments)
        add(i.role, QVariant(i.address), i.identification, time(QDateTime()), i.name);
    for (const RecordFile &f : r.compensationFiles)
        add(QStringLiteral("compensation file"), QVariant(QMetaType(QMetaType::Int)), f.name, time(f.modified), QString());
    return insertRows(QStringLiteral("INSERT INTO instruments (run_id, ordinal, role, address, identification,"
                                     " file_modified, name)"),
                      rows);
}

bool ResultStore::insertStandards(const RunRecord &r)
{
    QList<QVariantList> rows;
    for (const RecordStandard &s : r.standards) {
        QVariantList row{QVariant(r.runId), QVariant(int(rows.size()) + 1), text(s.role), text(s.makeModel),
                         text(s.serial), text(s.certificate), text(s.calibratingLab), date(s.calibrated),
                         date(s.due), QVariant(s.registered ? 1 : 0)};
        // The accuracy values must come in the order in which columnList() names their columns.
        // That list is joined straight after "registered", so it has to bring its own leading
        // comma.
        for (const StandardAccuracy::Field &field : StandardAccuracy::fields())
            row.append(number(s.accuracy.*field.value));
        rows.append(row);
    }
    return insertRows(QStringLiteral("INSERT INTO run_standards (run_id, ordinal, role, make_model, serial,"
                                     " certificate_number, calibrating_lab, calibration_date, due_date, registered%1)")
                          .arg(StandardAccuracy::columnList()),
                      rows);
}

// Stores the tests, then their measurements, which need the keys the database has just given out.
// Ordinals count from 1 in the order of r.tests; insertMeasurements relies on this to find each
// key.
bool ResultStore::insertTests(const RunRecord &r)
{
    QList<QVariantList> rows;
    for (const RecordTest &test : r.tests)
        rows.append({QVariant(r.runId), QVariant(int(rows.size()) + 1), text(test.name),
                     test.verdict == TestVerdict::None ? text(QString()) : text(TestVerdictName(test.verdict)), time(test.start), time(test.end),
                     test.phase.isEmpty() ? text(QString()) : text(test.phase)});
    // The keys come back with their tests' ordinals: the order of returned rows is not promised.
    QHash<int, qlonglong> testIds;
    if (!insertRows(QStringLiteral("INSERT INTO tests (run_id, ordinal, name, verdict, start_time, end_time, phase)"), rows,
                    QStringLiteral(" RETURNING ordinal, test_id"),
                    [&testIds](const QSqlQuery &q) { testIds.insert(q.value(0).toInt(), q.value(1).toLongLong()); }))
        return false;
    // A missing key would give its measurements a test_id of 0, so the record fails here instead
    // and is rolled back.
    if (testIds.size() != r.tests.size())
        return fail(QStringLiteral("not every test_id came back"));
    return insertMeasurements(r, testIds);
}

// Gathers the rows of all tests before inserting, so one statement can span several tests. The
// test at index 1 has ordinal 2 and looks up its key by that; the measurements' own ordinal starts
// again at 1 in each test.
bool ResultStore::insertMeasurements(const RunRecord &r, const QHash<int, qlonglong> &testIds)
{
    QList<QVariantList> rows;
    for (qsizetype t = 0; t < r.tests.size(); ++t) {
        const QVariant testId(testIds.value(int(t) + 1));
        int ordinal = 0;
        for (const RecordMeasurement &m : r.tests[t].measurements) {
            // Labels become one compact JSON array, such as ["CH1","50 mV"], so equal lists give
            // equal text and can be compared in the database; an empty list is stored as [].
            const QString labels =
                QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(m.labels)).toJson(QJsonDocument::Compact));
            // Absent values go in as NULL and not as 0 or "". For conforms this keeps "not
            // decided" apart from "does not conform", which is 0.
            rows.append(
                {QVariant(r.runId), testId, QVariant(++ordinal), QVariant(labels), number(m.low), number(m.high),
                 number(m.measured), text(m.unit), m.verdict == RowVerdict::None ? text(QString()) : text(RowVerdictName(m.verdict)),
                 number(m.used()), text(m.line), QVariant(LimitKindName(m.kind)), number(m.nominal), QVariant(m.digits),
                 number(m.uncertainty), m.noUncertainty.isEmpty() ? text(QString()) : text(m.noUncertainty),
                 number(m.tur), m.conforms ? QVariant(*m.conforms ? 1 : 0) : QVariant(QMetaType(QMetaType::Int)),
                 m.budget.isEmpty() ? text(QString()) : text(CompactText(BudgetArray(m.budget))),
                 m.reference.isEmpty() ? text(QString()) : text(CompactText(ReferenceObject(m.reference)))});
        }
    }
    return insertRows(QStringLiteral("INSERT INTO measurements (run_id, test_id, ordinal, labels, low, high, measured,"
                                     " unit, verdict, used, line, limit_kind, nominal, digits, uncertainty,"
                                     " no_uncertainty, tur, conforms, budget, reading_reference)"),
                      rows);
}

// Oldest run first, with start times as UTC text whichever database holds them; a run without one
// gets an empty text. An empty list can mean no runs or a failure, and only the recorded error
// tells them apart.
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
