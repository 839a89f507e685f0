#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A print scheduler of the test's own: Debian's cupsd, run in the foreground with its configuration,
// spool, logs and listening socket in a temporary folder, so the machine's own printing is never
// touched. Its queues print into files there (each job replaces the file of its queue). The process
// environment is pointed at it (CUPS_SERVER, and HOME, where the user's own default would be kept), so
// start it before anything in the test talks to the print system.
class PrivateCups
{
public:
    // Starts the scheduler with one file queue per name; defaultQueue becomes the system default.
    PrivateCups(const QStringList &queues, const QString &defaultQueue);
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // "" when it runs; otherwise what went wrong.
    QString error() const { return m_error; }
    QString socketPath() const;
    QString home() const;
    // The file the queue prints into.
    QString outputFile(const QString &queue) const;
    // Runs a client program of the print system (lpstat, lpadmin...) against this scheduler; its
    // standard output, or "" when it failed.
    QString client(const QString &program, const QStringList &arguments) const;
    // Waits (at most timeoutMs) until no job is pending and the queue has completed count jobs.
    bool waitForCompletedJobs(const QString &queue, int count, int timeoutMs = 20000) const;
    int completedJobs(const QString &queue) const;

private:
    bool writeConfiguration();
    bool waitForSocket(int timeoutMs);

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_error;
};
