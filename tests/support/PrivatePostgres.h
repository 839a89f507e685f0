#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of the test's own: Debian's initdb and pg_ctl with the data folder and the Unix
// socket in a temporary folder, no TCP port, trust for the one user it creates. Run as the postgres
// user when the tests run as root (the server refuses root). Stopped when the object goes.
class PrivatePostgres
{
public:
    PrivatePostgres();
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres &) = delete;
    PrivatePostgres &operator=(const PrivatePostgres &) = delete;

    // The folder of Debian's server programs, "" when the postgresql package is not installed.
    static QString binaries();

    // "" when it runs; otherwise what went wrong.
    QString error() const { return m_error; }
    QString socketFolder() const;
    // The server's log (a database set to log_statement = 'all' writes each statement there).
    QString logPath() const { return m_dir.filePath(QStringLiteral("server.log")); }
    QString user() const { return QStringLiteral("pvtest"); }
    // A database of its own on this server, made empty; the ResultsDatabase text that reaches it.
    bool createDatabase(const QString &name);
    QString url(const QString &database) const;

    bool start();
    bool stop();
    // Sends a signal to the server and every process it started (SIGSTOP: a server that stops answering
    // in the middle of whatever it does; SIGCONT: it goes on). False when the server's process is unknown.
    bool signalAll(int signal);

private:
    bool run(const QString &program, const QStringList &arguments, int timeoutMs);

    QTemporaryDir m_dir;
    QString m_error;
    bool m_running = false;
};
