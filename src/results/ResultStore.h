#pragma once

#include "station/DatabaseTarget.h"
#include "station/RunRecord.h"

#include <QList>
#include <QString>
#include <QVariantList>

class QSqlDatabase;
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

    explicit ResultStore(const DatabaseTarget &target);
    ~ResultStore();
    ResultStore(const ResultStore &) = delete;
    ResultStore &operator=(const ResultStore &) = delete;

    // Connects (bounded by a time-out) and brings the schema to this program's version; once only.
    bool open();
    Outcome store(const RunRecord &record);
    QList<StoredRun> runsOfSerial(const QString &serial);
    int schemaVersion();
    // What went wrong last, without any secret.
    QString error() const { return m_error; }
    // Whether the last failure was reaching the server (or file) or the database refusing a statement.
    bool unreachable() const { return m_unreachable; }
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
    bool run(const QString &statement);
    bool ensureSchema();
    bool upgrade(int from);
    bool insertRun(const RunRecord &record);
    bool insertInstruments(const RunRecord &record);
    bool insertStandards(const RunRecord &record);
    bool insertTests(const RunRecord &record);
    bool insertMeasurements(const RunRecord &record, const RecordTest &test, qlonglong testId);
    bool fail(const QString &what);
    bool isSqlite() const { return m_target.kind == DatabaseTarget::Kind::Sqlite; }
    // Begins a transaction that writes (SQLite takes its lock at once).
    bool beginWriting();
    // Commits when ok, else rolls back keeping the error that stopped it; true when committed.
    bool endTransaction(bool ok);

    DatabaseTarget m_target;
    QString m_connection;
    QString m_error;
    bool m_open = false;
    // Opening failed once: a server that did not answer is not asked again by this store.
    bool m_failedToOpen = false;
    bool m_unreachable = false;
};
