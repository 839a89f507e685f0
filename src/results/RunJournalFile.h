#pragma once

#include "station/RunJournal.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The run's journal in the spool folder: one line of JSON per entry, appended and made durable
// (fdatasync) before the row is shown, so a kill or a power loss at any instant keeps every row shown
// before it. The file is locked while its program lives; a journal nobody holds belongs to a program
// that ended before its run did, and the next start keeps it as an interrupted run.
class RunJournalFile : public RunJournal
{
public:
    using Note = std::function<void(const QString &)>;

    // The journal of record's run, begun with its parts; a journal that cannot be written says so once
    // through note and keeps nothing (the run goes on, its record is kept when it ends).
    static std::unique_ptr<RunJournalFile> open(const QString &folder, const RunRecord &record, Note note);
    ~RunJournalFile() override;
    RunJournalFile(const RunJournalFile &) = delete;
    RunJournalFile &operator=(const RunJournalFile &) = delete;

    void head(const RunRecord &record) override;
    void testBegun(const RecordTest &test) override;
    void row(const RecordMeasurement &row) override;
    void testEnded(const RecordTest &test) override;

    // The journal file of a run in the spool folder.
    static QString pathOf(const QString &folder, const QString &runId);
    static constexpr const char *kSuffix = ".journal";

    // The run a journal holds, as far as it was written, ended at lastWritten as a run that was
    // interrupted: the test it was running has no verdict. Nothing when no line of it is readable.
    static std::optional<RunRecord> recover(const QByteArray &journal, const QDateTime &lastWritten);

private:
    RunJournalFile(int fd, QString path, Note note);
    void append(const char *key, const QJsonObject &value);
    void fail(int error);

    int m_fd;
    QString m_path;
    Note m_note;
};
