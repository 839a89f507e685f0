#include "results/ResultSpool.h"

#include "results/RecordJson.h"
#include "results/ResultStore.h"
#include "results/RunJournalFile.h"
#include "results/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    qint64 size() const
    {
        struct stat open = {};
        return ::fstat(m_fd, &open) == 0 ? static_cast<qint64>(open.st_size) : -1;
    }

    // When it was last written: where a journal's run ended.
    QDateTime modified() const
    {
        struct stat open = {};
        if (::fstat(m_fd, &open) != 0)
            return QDateTime::currentDateTimeUtc();
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(open.st_mtim.tv_sec) * 1000 + open.st_mtim.tv_nsec / 1000000,
                                              Qt::UTC);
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

bool isRunId(const QString &text)
{
    return !QUuid::fromString(text).isNull() && QUuid::fromString(text).toString(QUuid::WithoutBraces) == text.toLower();
}

QString megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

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
    if (!isRunId(record.runId)) {
        *error = QStringLiteral("a record without a valid run id");
        return false;
    }
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("%1 cannot be made").arg(m_folder);
        return false;
    }
    if (!WriteWholeFile(pathOf(record), RecordToJson(record), error))
        return false;
    QFile::remove(RunJournalFile::pathOf(m_folder, record.runId));
    return true;
}

QString ResultSpool::moveAside(const QString &path, const QString &why)
{
    const QDir aside(QDir(m_folder).filePath(QLatin1String(kAsideFolder)));
    const QString target = aside.filePath(QFileInfo(path).fileName());
    const QString shown = QDir::toNativeSeparators(path);
    const bool moved = QDir().mkpath(aside.path()) && !QFileInfo::exists(target)
                       && ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0;
    if (!moved)
        return QStringLiteral("%1 %2; it could not be moved aside and stays where it is.").arg(shown, why);
    return QStringLiteral("%1 %2; it was moved to %3.").arg(shown, why, QDir::toNativeSeparators(target));
}

int ResultSpool::recoverJournals(const Note &note)
{
    int kept = 0;
    const QDir dir(m_folder);
    const QString suffix = QLatin1String(RunJournalFile::kSuffix);
    for (const QString &name : dir.entryList({QStringLiteral("*") + suffix}, QDir::Files, QDir::Name))
        kept += recoverJournal(dir.filePath(name), note) ? 1 : 0;
    // A journal still being begun when its program ended holds the run's parts alone: nothing measured.
    for (const QString &name : dir.entryList({QStringLiteral("*") + suffix + QStringLiteral(".new")}, QDir::Files)) {
        const LockedFile begun(dir.filePath(name));
        if (begun.locked() && begun.isAt(dir.filePath(name)))
            QFile::remove(dir.filePath(name));
    }
    return kept;
}

bool ResultSpool::recoverJournal(const QString &path, const Note &note)
{
    const auto tell = [&note](const QString &text) {
        if (note)
            note(text);
    };
    // Held: its program still runs the run.
    const LockedFile file(path);
    if (!file.locked() || !file.isAt(path))
        return false;
    const QString runId = QFileInfo(path).completeBaseName();
    if (!isRunId(runId)) {
        tell(moveAside(path, QStringLiteral("is no journal of a run (its name is no run id)")));
        return false;
    }
    // The record was kept whole before the program ended: the journal is what it was made from.
    if (QFileInfo::exists(QDir(m_folder).filePath(runId + QStringLiteral(".json")))) {
        QFile::remove(path);
        return false;
    }
    const std::optional<QByteArray> bytes = file.read(kMaxRecordBytes);
    if (!bytes) {
        tell(moveAside(path, QStringLiteral("cannot be read whole (a journal is at most %1)").arg(megabytes(kMaxRecordBytes))));
        return false;
    }
    std::optional<RunRecord> record = RunJournalFile::recover(*bytes, file.modified());
    if (record && record->runId != runId) {
        tell(moveAside(path, QStringLiteral("holds the journal of another run (%1)").arg(record->runId)));
        return false;
    }
    if (!record) {
        tell(moveAside(path, QStringLiteral("holds no run")));
        return false;
    }
    // Nothing measured (stopped before its first row): no run to keep.
    if (!record->verified()) {
        QFile::remove(path);
        return false;
    }
    QString error;
    if (!keep(*record, &error)) {
        tell(QStringLiteral("The run that ended unexpectedly at %1 could not be kept: %2; its journal %3 stays.")
                 .arg(record->end.toString(Qt::ISODate), error, QDir::toNativeSeparators(path)));
        return false;
    }
    int rows = 0;
    for (const RecordTest &test : record->tests)
        rows += static_cast<int>(test.measurements.size());
    tell(QStringLiteral("A run that ended unexpectedly (begun %1, %2 test(s), %3 row(s)) was kept as %4.")
             .arg(record->start.toString(Qt::ISODate))
             .arg(record->tests.size())
             .arg(rows)
             .arg(QLatin1String(RunRecord::kInterrupted)));
    return true;
}

QStringList ResultSpool::files() const
{
    QStringList paths;
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

ResultSpool::Outcome ResultSpool::sendOne(const QString &path, ResultStore &store, QStringList *setAside)
{
    const LockedFile file(path);
    if (!file.locked())
        return file.takenElsewhere() ? Outcome::Elsewhere : Outcome::Unreadable;
    if (!file.isAt(path))
        return Outcome::Elsewhere;
    // Too large to send within the courier's bound: it would hold back every record behind it.
    if (const qint64 size = file.size(); size > kMaxSentBytes) {
        setAside->append(moveAside(path, QStringLiteral("(%1) is larger than the %2 a record is sent with")
                                             .arg(megabytes(size), megabytes(kMaxSentBytes))));
        return Outcome::SetAside;
    }
    std::optional<RunRecord> record;
    {
        // The bytes go as soon as they are read into the record: the courier holds little more than it.
        const std::optional<QByteArray> bytes = file.read(kMaxSentBytes);
        if (bytes)
            record = RecordFromJson(*bytes, nullptr);
    }
    if (!record)
        return Outcome::Unreadable;
    // The run id keys the record in the database and names its file: a record named otherwise, or with
    // an id that is none of ours, is no run this spool holds.
    if (!isRunId(record->runId) || QFileInfo(path).fileName() != record->runId + QStringLiteral(".json")) {
        setAside->append(moveAside(path, QStringLiteral("is not named after its run id (%1)").arg(record->runId)));
        return Outcome::SetAside;
    }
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
        switch (sendOne(path, store, &sent.setAside)) {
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
        case Outcome::SetAside:
            break;
        }
    }
    return sent;
}
