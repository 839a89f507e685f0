/*
 * Sets up a throwaway PostgreSQL server in a temporary folder and drives it with the server's own
 * command-line programs. The constructor finds the programs, gives the folder to the right user,
 * creates the data folder with initdb and starts the server; each of these steps needs the one
 * before it. Every program goes through run(), which leaves its output in the error text when it
 * fails. m_running follows the result of pg_ctl and decides whether stop() and the destructor have
 * anything to do.
 */
#include "support/PrivatePostgres.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

// No TCP port is opened, so the number only names the socket file inside the private folder and
// does not clash with another server. url() leaves the port out, so this must stay PostgreSQL's
// default.
constexpr int kPort = 5432;

bool asRoot()
{
    return ::geteuid() == 0;
}

} // namespace

QString PrivatePostgres::binaries()
{
    // Debian keeps them per major version; the newest installed one serves.
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Numeric and descending: 15 comes before 9, which plain text order would reverse.
    std::sort(names.begin(), names.end(), [&numeric](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
    for (const QString &name : names) {
        const QString bin = versions.filePath(name + QStringLiteral("/bin"));
        // Both programs must be there; a version folder with only the client programs is passed
        // over for the next older one.
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() && QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
            return bin;
    }
    return {};
}

PrivatePostgres::PrivatePostgres()
{
    if (binaries().isEmpty()) {
        m_error = QStringLiteral("Debian's postgresql package is not installed (no initdb and pg_ctl)");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // The temporary folder belongs to root and is closed to others, so the postgres user must own
    // it before initdb can write there.
    if (asRoot()) {
        const passwd *postgres = ::getpwnam("postgres");
        if (!postgres || ::chown(QFile::encodeName(m_dir.path()).constData(), postgres->pw_uid, postgres->pw_gid) != 0) {
            m_error = QStringLiteral("no postgres user to run the server as");
            return;
        }
    }
    // On failure run() has already set the error text. Skipping the sync gives up crash protection
    // for speed, which suits data that goes with the folder.
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-U"), user(),
              QStringLiteral("--auth=trust"), QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C")},
             120000))
        return;
    start();
}

PrivatePostgres::~PrivatePostgres()
{
    // Immediate mode skips the clean shutdown, as the data folder is deleted right afterwards. It
    // still waits for the end, so that no server process is left writing into a folder being
    // removed.
    if (m_running)
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("immediate"),
             QStringLiteral("-w"), QStringLiteral("stop")},
            30000);
}

QString PrivatePostgres::socketFolder() const
{
    return m_dir.path();
}

QString PrivatePostgres::url(const QString &database) const
{
    // The host parameter takes the place of localhost; since it starts with a slash, libpq reads
    // it as the folder of the Unix socket.
    return QStringLiteral("postgresql://%1@localhost/%2?host=%3").arg(user(), database, socketFolder());
}

bool PrivatePostgres::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The postgres user may have no access to the directory the tests were started from, but it
    // can enter this one.
    process.setWorkingDirectory(m_dir.path());
    const QString path = binaries() + QLatin1Char('/') + program;
    // The server programs refuse to run as root. The "--" ends runuser's own options, so the
    // program's flags reach it untouched.
    if (asRoot())
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), path} + arguments);
    else
        process.start(path, arguments);
    // Also true for a program that could not be started. The kill matters only after a timeout;
    // the output is read once the process has ended, so the error text holds all it printed.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        m_error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool PrivatePostgres::start()
{
    // An empty listen_addresses turns TCP off, and -k puts the socket into the private folder. The
    // two settings turned off trade safety after a power loss for speed.
    const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses= -c fsync=off -c full_page_writes=off")
                                .arg(socketFolder())
                                .arg(kPort);
    // pg_ctl gives up after 60 seconds by itself, within the 90 allowed here, so a slow start ends
    // with its own message and not with a kill. The log file takes the server's output, as the
    // server outlives pg_ctl.
    m_running = run(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-o"), options,
                     QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                     QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                    90000);
    // Removes the text of an earlier failure, so that error() is empty again after a successful
    // restart.
    if (m_running)
        m_error.clear();
    return m_running;
}

bool PrivatePostgres::stop()
{
    if (!m_running)
        return true;
    // Fast mode ends the open sessions but shuts down cleanly, so the databases are still there
    // after another start(). If pg_ctl fails, the server still counts as running and the
    // destructor tries again.
    m_running = !run(QStringLiteral("pg_ctl"),
                     {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                      QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                      QStringLiteral("stop")},
                     90000);
    return !m_running;
}

bool PrivatePostgres::createDatabase(const QString &name)
{
    const QStringList connection{QStringLiteral("-h"), socketFolder(), QStringLiteral("-p"), QString::number(kPort),
                                 QStringLiteral("-U"), user()};
    // The result is not used: if an old database could not be dropped, createdb fails on the
    // existing name and reports it.
    run(QStringLiteral("dropdb"), connection + QStringList{QStringLiteral("--if-exists"), name}, 60000);
    return run(QStringLiteral("createdb"), connection + QStringList{name}, 60000);
}

// A server suspended with SIGSTOP cannot act on a shutdown request, so send SIGCONT before stop()
// or the destructor.
bool PrivatePostgres::signalAll(int signal)
{
    QFile pidFile(m_dir.filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    // The first line of postmaster.pid holds the server's process number; text that is not a
    // number converts to 0 and is rejected.
    const qint64 postmaster = pidFile.readLine(64).trimmed().toLongLong();
    if (postmaster <= 0)
        return false;
    // The server's own processes are its children: walk /proc for them.
    QList<qint64> pids{postmaster};
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this opening; it is simply skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks, so count from its closing parenthesis.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == postmaster)
            pids.append(pid);
    }
    // A child may have ended since the walk; the server itself must take the signal.
    for (const qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), signal);
    // Signal 0 delivers nothing and only tests that the process exists and may be signalled.
    return ::kill(static_cast<pid_t>(postmaster), 0) == 0;
}
