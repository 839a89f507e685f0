#pragma once

#include "station/DatabaseTarget.h"
#include "station/RunRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CallBound;
class DatabaseSessions;
class ResultSessions;
class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// One run as stored, for the questions a lab asks of a scope's history.
struct StoredRun
{
    QString runId;
    QString start;
    QString scopeModel;
    RunState sequenceVerdict = RunState::None;
};

// The results database over Qt SQL (SQLite or PostgreSQL). It creates or upgrades its own tables and
// stores each record in one transaction keyed by the record's run id, so a record is stored once however
// often it is sent. Every statement takes its values bound, never spliced into its text.
class ResultStore
{
public:
    enum class Outcome
    {
        Stored,
        AlreadyStored,
        Failed,
    };

    // What stopped the last call: the server not reached, no answer within the bound, the connection
    // lost mid-call (a restart), or the database refusing a statement.
    enum class Fault
    {
        None,
        Unreachable,
        NoAnswer,
        ConnectionLost,
        Refused,
    };

    // The client's bounds: a connection, each statement (the server stops it a second earlier), a store.
    static constexpr int kConnectSeconds = 5;
    static constexpr int kStatementSeconds = 10;
    static constexpr int kStoreSeconds = 20;

    explicit ResultStore(const DatabaseTarget &target);
    // With the program's sessions: a PostgreSQL database's connection is the one its commands share.
    ResultStore(const DatabaseTarget &target, DatabaseSessions *sessions);
    ~ResultStore();
    ResultStore(const ResultStore &) = delete;
    ResultStore &operator=(const ResultStore &) = delete;

    // Connects (bounded by a time-out) and brings the schema to this program's version; once only.
    bool open();
    Outcome store(const RunRecord &record);
    QList<StoredRun> runsOfSerial(const QString &serial);
    int schemaVersion();
    // What went wrong last, in one line, without any secret.
    QString error() const { return m_error; }
    Fault fault() const { return m_fault; }
    // Whether the last failure was reaching the server (or file, or no answer in time), not the database
    // refusing a statement.
    bool unreachable() const { return m_fault != Fault::None && m_fault != Fault::Refused; }
    // A stored time: SQLite keeps ISO text in UTC, PostgreSQL a timestamp.
    static QDateTime timeOf(const QVariant &value);

private:
    // The reading side (whole runs, a serial's history) shares this store's connection.
    friend class ResultReader;
    // So do the register of reference standards and the certificates' numbers.
    friend class ReferenceRegister;
    friend class CertificateNumbers;

    QSqlDatabase database() const;
    bool prepare(QSqlQuery &query, const QString &statement);
    bool exec(QSqlQuery &query);
    // Prepares a statement, binds the values in their order and runs it; false with the error kept.
    bool execBound(QSqlQuery &query, const QString &statement, const QVariantList &values);
    // The same on the statement this connection keeps prepared for the text (prepared at its first use;
    // `own` once the connection keeps as many as it may): the query run, nothing with the error kept.
    QSqlQuery *execKept(QSqlQuery &own, const QString &statement, const QVariantList &values);
    // The connection's prepared statements, by their text: the sessions' for a shared connection, else
    // this store's own.
    QHash<QString, std::shared_ptr<QSqlQuery>> &keptStatements();
    // Runs the statement on the query, preparing it only when its text differs from the one prepared.
    QSqlQuery *execSame(QSqlQuery &query, QString &prepared, const QString &statement, const QVariantList &values);
    bool run(const QString &statement);
    bool ensureSchema();
    bool upgrade(int from);
    Outcome storeWithin(const RunRecord &record);
    bool insertRun(const RunRecord &record);
    bool insertInstruments(const RunRecord &record);
    bool insertStandards(const RunRecord &record);
    bool insertTests(const RunRecord &record);
    bool insertMeasurements(const RunRecord &record, const QHash<int, qlonglong> &testIds);
    // Inserts the rows (each of the same number of values) many to a statement; `returned` sees each
    // row a RETURNING tail gives back.
    bool insertRows(const QString &head, const QList<QVariantList> &rows, const QString &tail = {},
                    const std::function<void(const QSqlQuery &)> &returned = {});
    static QString rowsStatement(const QString &head, qsizetype width, qsizetype rows, const QString &tail);
    bool fail(const QString &what);
    // Keeps the first line of the database's text and what kind of fault it was.
    bool failWith(const QSqlError &error);
    // Runs one call against the server within its bound; a call cut at its bound closes the connection.
    bool bounded(const std::function<bool()> &call);
    void cutOff();
    // The connection's socket once open (PostgreSQL), -1 when there is none to watch.
    int connectionSocket() const;
    bool connectionLost() const;
    bool isSqlite() const { return m_target.kind == DatabaseTarget::Kind::Sqlite; }
    // Begins a transaction that writes (SQLite takes its lock at once).
    bool beginWriting();
    // Commits when ok, else rolls back keeping the error that stopped it; true when committed.
    bool endTransaction(bool ok);

    // A shared connection that is open and checked: taken as it is.
    bool reuse();

    DatabaseTarget m_target;
    ResultSessions *m_sessions = nullptr;
    QString m_connection;
    bool m_shared = false;
    QString m_error;
    bool m_open = false;
    // Opening failed once: a server that did not answer is not asked again by this store.
    bool m_failedToOpen = false;
    Fault m_fault = Fault::None;
    bool m_cut = false;
    int m_socket = -1;
    std::unique_ptr<CallBound> m_bound;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_kept;
    // Set while a store runs: no statement of it goes on past this.
    std::optional<std::chrono::steady_clock::time_point> m_storeDeadline;
};
