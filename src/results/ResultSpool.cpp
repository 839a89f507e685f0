#include "results/ResultSpool.h"

#include "results/RecordJson.h"
#include "results/ResultStore.h"
#include "results/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QUuid>

ResultSpool::ResultSpool(const QString &folder)
    : m_folder(folder)
{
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
    return WriteWholeFile(QDir(m_folder).filePath(record.runId + QStringLiteral(".json")), RecordToJson(record), error);
}

QStringList ResultSpool::files() const
{
    QStringList paths;
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

ResultSpool::Sent ResultSpool::sendAll(ResultStore &store)
{
    Sent sent;
    for (const QString &path : files()) {
        QString error;
        const auto bytes = ReadBoundedFile(path, MaxRecordBytes, &error);
        const auto record = bytes ? RecordFromJson(*bytes, &error) : std::nullopt;
        if (!record) {
            ++sent.unreadable;
            continue;
        }
        if (store.store(*record) == ResultStore::Outcome::Failed) {
            ++sent.waiting;
            continue;
        }
        ++sent.stored;
        QFile::remove(path);
    }
    return sent;
}
