#include "results/ResultSpool.h"

#include "results/RecordJson.h"
#include "results/ResultStore.h"
#include "results/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open spool file, locked for this program while it lives; the lock ends with the process too.
class LockedFile
{
public:
    explicit LockedFile(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0) {
            m_error = errno;
        } else if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            m_error = errno;
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~LockedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LockedFile(const LockedFile &) = delete;
    LockedFile &operator=(const LockedFile &) = delete;

    bool locked() const { return m_fd >= 0; }
    // Held by another program, or gone since the folder was listed.
    bool takenElsewhere() const { return m_error == EWOULDBLOCK || m_error == ENOENT; }

    // Still the file at this path: another program may have sent it and removed it meanwhile.
    bool isAt(const QString &path) const
    {
        struct stat open = {};
        struct stat named = {};
        return ::fstat(m_fd, &open) == 0 && S_ISREG(open.st_mode)
               && ::lstat(QFile::encodeName(path).constData(), &named) == 0 && open.st_ino == named.st_ino
               && open.st_dev == named.st_dev;
    }

    std::optional<QByteArray> read(qint64 maxBytes) const
    {
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                return bytes;
            if (bytes.size() + n > maxBytes)
                return std::nullopt;
            bytes.append(buffer, n);
        }
    }

private:
    int m_fd;
    int m_error = 0;
};

} // namespace

ResultSpool::ResultSpool(const QString &folder)
    : m_folder(folder)
{
}

QString ResultSpool::pathOf(const RunRecord &record) const
{
    return QDir(m_folder).filePath(record.runId + QStringLiteral(".json"));
}

bool ResultSpool::keep(const RunRecord &record, QString *error)
{
    // The run id names the file, so it must be one of ours and nothing that leads out of the folder.
    if (QUuid::fromString(record.runId).isNull()) {
        *error = QStringLiteral("a record without a valid run id");
        return false;
    }
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("%1 cannot be made").arg(m_folder);
        return false;
    }
    return WriteWholeFile(pathOf(record), RecordToJson(record), error);
}

QStringList ResultSpool::files() const
{
    QStringList paths;
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

ResultSpool::Outcome ResultSpool::sendOne(const QString &path, ResultStore &store)
{
    const LockedFile file(path);
    if (!file.locked())
        return file.takenElsewhere() ? Outcome::Elsewhere : Outcome::Unreadable;
    if (!file.isAt(path))
        return Outcome::Elsewhere;
    const std::optional<QByteArray> bytes = file.read(kMaxRecordBytes);
    const std::optional<RunRecord> record = bytes ? RecordFromJson(*bytes, nullptr) : std::nullopt;
    if (!record)
        return Outcome::Unreadable;
    if (store.store(*record) == ResultStore::Outcome::Failed)
        return Outcome::Waiting;
    // Removed while still locked: no other program can take it for one still waiting.
    QFile::remove(path);
    return Outcome::Stored;
}

ResultSpool::Sent ResultSpool::sendAll(ResultStore &store)
{
    Sent sent;
    for (const QString &path : files()) {
        switch (sendOne(path, store)) {
        case Outcome::Stored:
            ++sent.stored;
            break;
        case Outcome::Waiting:
            ++sent.waiting;
            break;
        case Outcome::Unreadable:
            ++sent.unreadable;
            break;
        case Outcome::Elsewhere:
            break;
        }
    }
    return sent;
}
