#pragma once

#include "results/RunRecord.h"

#include <QString>

class ResultStore;

// Records the database did not take, kept as JSON files (one per run, named after its run id) until a
// later start reaches the database. A file leaves the spool only once its record is stored.
class ResultSpool
{
public:
    struct Sent
    {
        int stored = 0;      // newly stored, or found stored already (sent before, its file not removed)
        int waiting = 0;     // still in the spool: the database refused them
        int unreadable = 0;  // files that are no record; left where they are for a person to look at
    };

    explicit ResultSpool(const QString &folder);

    bool keep(const RunRecord &record, QString *error);
    Sent sendAll(ResultStore &store);
    QStringList files() const;

    // A record larger than this is no record of ours.
    static constexpr qint64 MaxRecordBytes = 64LL * 1024 * 1024;

private:
    QString m_folder;
};
