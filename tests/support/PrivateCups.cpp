/*
 * Runs a throwaway CUPS scheduler out of a temporary folder and lets a test print to files through
 * it. The constructor writes the configuration, points this process at the new socket, starts
 * cupsd, waits until it answers and only then adds the queues and the default; the first step that
 * fails sets the error text and ends the setup. Later calls go through the client programs, whose
 * null or non-null result tells failure from success. The destructor stops the scheduler before
 * the folder is removed with the members.
 */
#include "support/PrivateCups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cups/cups.h>

namespace {

// A queue whose driver hands the job's PDF through unchanged to its file.
const char *const kQueuePpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "FILEPDF.PPD"
*Manufacturer: "Test"
*Product: "(File)"
*ModelName: "PDF file"
*ShortNickName: "PDF file"
*NickName: "PDF file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/pdf 0 passthrough"
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: ""
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
)ppd";

// A CUPS filter gets the job's file name as its sixth argument, or the data on standard input when
// there is none. Either way the bytes go to standard output unchanged.
const char *const kPassthrough = "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n";

// Replaces the file's content; a short write counts as a failure. Empty permissions leave the mode
// the file was created with.
bool writeFile(const QString &path, const QByteArray &text, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    return permissions == QFileDevice::Permissions{} || file.setPermissions(permissions);
}

} // namespace

PrivateCups::PrivateCups(const QStringList &queues, const QString &defaultQueue)
{
    if (!m_dir.isValid() || !writeConfiguration()) {
        m_error = QStringLiteral("cannot write the scheduler's configuration");
        return;
    }
    // The folder must be reachable by the scheduler's filters, which run as another user.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::ExeOther);
    // The two variables reach the code of this process and the programs it starts later;
    // cupsSetServer tells the libcups already loaded here as well. This comes before the first
    // client call.
    qputenv("CUPS_SERVER", socketPath().toLocal8Bit());
    qputenv("HOME", home().toLocal8Bit());
    cupsSetServer(socketPath().toLocal8Bit().constData());

    // Merged so that the error text below also holds what cupsd wrote to its error output.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground, so m_cupsd is the scheduler itself: its state shows
    // whether it still runs, and the destructor's signal reaches it.
    m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("cupsd.conf")),
                   QStringLiteral("-s"), m_dir.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted(5000) || !waitForSocket(10000)) {
        m_error = QStringLiteral("cupsd did not start: ") + QString::fromLocal8Bit(m_cupsd.readAll());
        return;
    }
    for (const QString &queue : queues) {
        const QString uri = QStringLiteral("file://") + outputFile(queue);
        // The -E must follow -p: there it enables the queue and lets it accept jobs, while ahead
        // of it the option would ask for encryption. lpadmin prints nothing when it succeeds,
        // hence the test for null and not for empty.
        if (client(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-v"), uri,
                                                QStringLiteral("-P"), m_dir.filePath(QStringLiteral("file.ppd")),
                                                QStringLiteral("-E")})
                .isNull()) {
            m_error = QStringLiteral("lpadmin could not add ") + queue;
            return;
        }
    }
    // The default can only name a queue that exists, so this follows the loop and defaultQueue has
    // to be one of queues.
    if (client(QStringLiteral("lpadmin"), {QStringLiteral("-d"), defaultQueue}).isNull())
        m_error = QStringLiteral("lpadmin could not set the default");
}

PrivateCups::~PrivateCups()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        // A polite end first, so the scheduler can shut down its own children; it is killed only
        // after five seconds without an exit. The second wait reaps it before the QProcess goes.
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
}

QString PrivateCups::socketPath() const
{
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

QString PrivateCups::home() const
{
    return m_dir.filePath(QStringLiteral("home"));
}

QString PrivateCups::outputFile(const QString &queue) const
{
    // The same path goes into the queue's device URI, so a queue "a" prints to out/a.pdf in the
    // temporary folder.
    return m_dir.filePath(QStringLiteral("out/") + queue + QStringLiteral(".pdf"));
}

bool PrivateCups::writeConfiguration()
{
    QDir dir(m_dir.path());
    // mkpath makes missing parents too, so "bin/filter" also creates bin, which the links below
    // need.
    for (const char *sub : {"spool", "cache", "state", "log", "out", "tmp", "home", "bin/filter"})
        if (!dir.mkpath(QLatin1String(sub)))
            return false;
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Set explicitly because the mode of a new folder depends on the umask. Processes of the
    // scheduler that run as another user must be able to write here.
    QFile::setPermissions(dir.filePath(QStringLiteral("out")), everyone);
    QFile::setPermissions(dir.filePath(QStringLiteral("tmp")), everyone);
    // The scheduler's own programs, with a filter of ours beside them.
    for (const char *sub : {"backend", "daemon", "notifier"})
        QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(sub), dir.filePath(QStringLiteral("bin/") + QLatin1String(sub)));
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // Without group and other write access, but open to the user the filters run as, who must pass
    // through both folders to reach the script.
    QFile::setPermissions(dir.filePath(QStringLiteral("bin")), executable);
    QFile::setPermissions(dir.filePath(QStringLiteral("bin/filter")), executable);

    const QString root = m_dir.path();
    // Listens on the Unix socket alone, with no TCP port, and lets requests through without a
    // login, so lpadmin can add queues unattended.
    const QByteArray cupsd = "Listen " + socketPath().toLocal8Bit()
        + "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
          "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n";
    // CUPS refuses file: device URIs unless this is on, and every queue here has one.
    QByteArray files = "FileDevice Yes\n";
    // Appends one directive with an absolute path: key "CacheDir" and sub "cache" give "CacheDir",
    // a blank, and the cache folder inside the temporary one. ServerBin must match the folder that
    // holds the links and the filter.
    const auto line = [&files, &root](const char *key, const char *sub) {
        files += QByteArray(key) + ' ' + QDir(root).filePath(QLatin1String(sub)).toLocal8Bit() + '\n';
    };
    line("ServerRoot", "");
    line("ServerBin", "bin");
    line("RequestRoot", "spool");
    line("CacheDir", "cache");
    line("StateDir", "state");
    line("TempDir", "tmp");
    line("ErrorLog", "log/error_log");
    line("AccessLog", "log/access_log");
    line("PageLog", "log/page_log");
    line("Printcap", "printcap");
    // Stops at the first file that cannot be written. The filter script needs its execute bits, or
    // the scheduler cannot run it.
    return writeFile(dir.filePath(QStringLiteral("cupsd.conf")), cupsd)
        && writeFile(dir.filePath(QStringLiteral("cups-files.conf")), files)
        && writeFile(dir.filePath(QStringLiteral("file.ppd")), kQueuePpd)
        && writeFile(dir.filePath(QStringLiteral("bin/filter/passthrough")), kPassthrough, executable);
}

bool PrivateCups::waitForSocket(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // The socket file alone is not enough; a client run against it must also end well.
        // Checking the file first avoids starting lpstat while there is nothing to connect to.
        if (QFileInfo::exists(socketPath()) && !client(QStringLiteral("lpstat"), {QStringLiteral("-r")}).isNull())
            return true;
        // A scheduler that has exited will not open its socket any more, so the wait ends early
        // and the constructor reports its output.
        if (m_cupsd.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    return false;
}

// Failure is a null string and success never is, even without output; callers that need the
// difference must use isNull. The environment is set for the child here, so the call does not
// depend on later changes to the variables of this process.
QString PrivateCups::client(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    environment.insert(QStringLiteral("HOME"), home());
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Covers a program that could not be started, one that ran longer than ten seconds, a crash
    // and a non-zero exit code.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Empty output may convert to a null string, which would read as a failure.
    return output.isNull() ? QStringLiteral("") : output;
}

int PrivateCups::completedJobs(const QString &queue) const
{
    // The -W option has to stand before -o to affect it. lpstat prints one line per job, so two
    // lines give 2, and a failed call gives 0.
    const QString listing = client(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"),
                                                              QStringLiteral("-o"), queue});
    return static_cast<int>(listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

bool PrivateCups::waitForCompletedJobs(const QString &queue, int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Without a queue name this lists the pending jobs of all queues, so a job waiting
        // elsewhere also delays the return. The count is the total the scheduler remembers for the
        // queue, not the jobs added since this call.
        const bool idle = client(QStringLiteral("lpstat"), {QStringLiteral("-o")}).trimmed().isEmpty();
        if (idle && completedJobs(queue) >= count)
            return true;
        QThread::msleep(100);
    }
    return false;
}
