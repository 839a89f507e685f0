/*
 * Gives stores on the owning thread one named PostgreSQL connection per target, and remembers
 * which connections are ready and which statements they hold prepared.
 */
#include "results/ResultSessions.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

ResultSessions::ResultSessions()
    : m_thread(QThread::currentThread())
{
}

ResultSessions::~ResultSessions()
{
    // The prepared statements go before their connections.
    m_kept.clear();
    for (const QString &connection : std::as_const(m_connections)) {
        {
            // The false keeps Qt from opening a closed connection, and the inner block destroys db
            // before removeDatabase, which needs the connection unused.
            QSqlDatabase db = QSqlDatabase::database(connection, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
}

QString ResultSessions::connectionFor(const DatabaseTarget &target)
{
    if (target.kind != DatabaseTarget::Kind::Postgres || QThread::currentThread() != m_thread)
        return {};
    // A first request inserts an empty name, filled in below; later ones find it again.
    QString &connection = m_connections[target.displayName()];
    if (connection.isEmpty())
        connection = QStringLiteral("results-shared-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return connection;
}

void ResultSessions::setReady(const QString &connection, bool ready)
{
    if (ready)
        m_ready.insert(connection);
    else {
        m_ready.remove(connection);
        m_kept.remove(connection);
    }
}
