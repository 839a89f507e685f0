#include "results/RunJournalFile.h"

#include "results/RecordJson.h"
#include "results/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The keys of the journal's lines: each line is one object with one of them.
constexpr const char *kHead = "head";
constexpr const char *kTest = "test";
constexpr const char *kRow = "row";
constexpr const char *kEnd = "end";

QJsonObject headObject(const RunRecord &record)
{
    // The tests are written one entry at a time; the head carries the run's own parts only.
    RunRecord head = record;
    head.tests.clear();
    return RecordObject(head);
}

// A test's start or end: its rows are written one at a time.
QJsonObject testObject(const RecordTest &test)
{
    RecordTest alone = test;
    alone.measurements.clear();
    return TestObject(alone);
}

} // namespace

QString RunJournalFile::pathOf(const QString &folder, const QString &runId)
{
    return QDir(folder).filePath(runId + QLatin1String(kSuffix));
}

std::unique_ptr<RunJournalFile> RunJournalFile::open(const QString &folder, const RunRecord &record, Note note)
{
    const QString path = pathOf(folder, record.runId);
    // Begun under another name and locked before it is renamed: a program starting meanwhile never
    // takes a journal still being begun for one whose program ended.
    const QString begun = path + QStringLiteral(".new");
    int fd = -1;
    int error = 0;
    if (QDir().mkpath(folder)) {
        fd = ::open(QFile::encodeName(begun).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                    0666);
        error = errno;
    } else {
        error = errno ? errno : EACCES;
    }
    std::unique_ptr<RunJournalFile> journal(new RunJournalFile(fd, path, std::move(note)));
    if (fd < 0) {
        journal->fail(error);
        return journal;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        journal->fail(errno);
        ::unlink(QFile::encodeName(begun).constData());
        return journal;
    }
    journal->head(record);
    if (journal->m_fd >= 0 && ::rename(QFile::encodeName(begun).constData(), QFile::encodeName(path).constData()) != 0) {
        journal->fail(errno);
        ::unlink(QFile::encodeName(begun).constData());
    }
    SyncFolder(folder);
    return journal;
}

RunJournalFile::RunJournalFile(int fd, QString path, Note note)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_note(std::move(note))
{
}

RunJournalFile::~RunJournalFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RunJournalFile::fail(int error)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_note)
        m_note(QStringLiteral("The run's journal %1 could not be written (%2); its record is kept when the run ends.")
                   .arg(QDir::toNativeSeparators(m_path), SystemErrorText(error)));
}

void RunJournalFile::append(const char *key, const QJsonObject &value)
{
    if (m_fd < 0)
        return;
    QByteArray line = QJsonDocument(QJsonObject{{QLatin1String(key), value}}).toJson(QJsonDocument::Compact);
    line.append('\n');
    if (!WriteAllBytes(m_fd, line) || ::fdatasync(m_fd) != 0)
        fail(errno);
}

void RunJournalFile::head(const RunRecord &record)
{
    append(kHead, headObject(record));
}

void RunJournalFile::testBegun(const RecordTest &test)
{
    append(kTest, testObject(test));
}

void RunJournalFile::row(const RecordMeasurement &row)
{
    append(kRow, MeasurementObject(row));
}

void RunJournalFile::testEnded(const RecordTest &test)
{
    append(kEnd, testObject(test));
}

std::optional<RunRecord> RunJournalFile::recover(const QByteArray &journal, const QDateTime &lastWritten)
{
    std::optional<RunRecord> record;
    QList<RecordTest> tests;
    bool running = false;
    for (const QByteArray &line : journal.split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        // A line the end cut short (a power loss inside a write) is the last there is.
        if (entry.isEmpty())
            break;
        if (const QJsonValue head = entry.value(QLatin1String(kHead)); head.isObject()) {
            if (std::optional<RunRecord> parts = RecordFromObject(head.toObject(), nullptr))
                record = parts;
        } else if (const QJsonValue test = entry.value(QLatin1String(kTest)); test.isObject()) {
            tests.append(TestFromObject(test.toObject()));
            running = true;
        } else if (const QJsonValue row = entry.value(QLatin1String(kRow)); row.isObject() && running) {
            tests.last().measurements.append(MeasurementFromObject(row.toObject()));
        } else if (const QJsonValue end = entry.value(QLatin1String(kEnd)); end.isObject() && running) {
            const RecordTest ended = TestFromObject(end.toObject());
            tests.last().end = ended.end;
            tests.last().verdict = ended.verdict;
            running = false;
        }
    }
    if (!record)
        return std::nullopt;
    record->tests = tests;
    if (running) {
        // Cut off inside its test: what it measured is kept, a verdict it never reached is not given.
        record->tests.last().end = lastWritten;
        record->tests.last().verdict.clear();
    }
    record->end = lastWritten;
    record->duration.reset();
    record->state = QLatin1String(RunRecord::kInterrupted);
    return record;
}
