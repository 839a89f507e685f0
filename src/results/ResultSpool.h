#pragma once

#include "station/RunRecord.h"

#include <QString>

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
    };

    explicit ResultSpool(const QString &folder);

    bool keep(const RunRecord &record, QString *error);
    // The spool file of a record (whether or not it is there).
    QString pathOf(const RunRecord &record) const;
    Sent sendAll(ResultStore &store);
    QStringList files() const;

    // A record larger than this is no record of ours.
    static constexpr qint64 kMaxRecordBytes = 64LL * 1024 * 1024;

private:
    enum class Outcome
    {
        Stored,
        Waiting,
        Unreadable,
        Elsewhere,   // another program holds it or has sent it
    };
    Outcome sendOne(const QString &path, ResultStore &store);

    QString m_folder;
};
