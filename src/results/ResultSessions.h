#pragma once

#include "station/DatabaseSessions.h"
#include "station/DatabaseTarget.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class QSqlQuery;
class QThread;

// One Qt SQL connection per PostgreSQL database, on the thread that made these sessions (Qt SQL uses a
// connection only on its own thread), shared by every store made with them there. SQLite is a local
// file: its stores keep a connection each, so a file removed or replaced is never written through an
// old one.
class ResultSessions : public DatabaseSessions
{
public:
    ResultSessions();
    ~ResultSessions() override;
    ResultSessions(const ResultSessions &) = delete;
    ResultSessions &operator=(const ResultSessions &) = delete;

    // The name of the shared connection for the target, "" where none is shared (another thread, SQLite).
    QString connectionFor(const DatabaseTarget &target);
    // Whether the connection is open with its schema checked, so a store may use it as it is.
    bool ready(const QString &connection) const { return m_ready.contains(connection); }
    // Marking a connection not ready also drops the statements it kept prepared.
    void setReady(const QString &connection, bool ready);
    // The statements the connection keeps prepared, by their text.
    QHash<QString, std::shared_ptr<QSqlQuery>> &kept(const QString &connection) { return m_kept[connection]; }

private:
    QThread *m_thread;
    QHash<QString, QString> m_connections;   // by the target's display name
    QSet<QString> m_ready;
    QHash<QString, QHash<QString, std::shared_ptr<QSqlQuery>>> m_kept;
};
