#pragma once

#include "station/RunRecord.h"

#include <QString>
#include <QStringList>

#include <functional>

class ResultStore;

// Records on their way to the database, kept as JSON files (one per run, named after its run id). A run's
// record is written here before it is sent and leaves only once the database has committed it, so no
// signal, crash or stalled server loses it. Programs sharing the folder take turns: each file is locked
// while it is sent, and one that another program sent meanwhile is not counted as waiting.
class ResultSpool
{
public:
    struct Sent
    {
        int stored = 0;      // newly stored, or found stored already (sent before, its file not removed)
        int waiting = 0;     // still in the spool: the database did not take them
        int unreadable = 0;  // files that are no record; left where they are for a person to look at
        // One line for each record moved aside (too large to send, or not named after its run).
        QStringList setAside;
    };
    using Note = std::function<void(const QString &)>;

    explicit ResultSpool(const QString &folder);

    // The record kept whole; the run's journal, if it kept one, then has nothing more to keep.
    bool keep(const RunRecord &record, QString *error);
    // At start: each journal no program holds belongs to a run its program never ended; it is kept as
    // an interrupted run (one note each), or dropped when the run measured nothing or its record was
    // kept whole. Returns how many runs were kept.
    int recoverJournals(const Note &note);
    // The spool file of a record (whether or not it is there).
    QString pathOf(const RunRecord &record) const;
    Sent sendAll(ResultStore &store);
    QStringList files() const;

    // A record larger than this is no record of ours.
    static constexpr qint64 kMaxRecordBytes = 64LL * 1024 * 1024;
    // The largest record the courier sends: read, parsed and stored well within its bound, at a few
    // times its size in memory. A larger one is moved aside (a full sequence's record is under 1 MB).
    static constexpr qint64 kMaxSentBytes = 8LL * 1024 * 1024;
    // Where records that are not sent are moved, inside the spool folder.
    static constexpr const char *kAsideFolder = "aside";

private:
    enum class Outcome
    {
        Stored,
        Waiting,
        Unreadable,
        Elsewhere,   // another program holds it or has sent it
        SetAside,
    };
    Outcome sendOne(const QString &path, ResultStore &store, QStringList *setAside);
    // Moves a file out of the way of the records behind it; the line that says so, or why it stayed.
    QString moveAside(const QString &path, const QString &why);
    bool recoverJournal(const QString &path, const Note &note);

    QString m_folder;
};
