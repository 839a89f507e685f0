// A run's journal found in the spool at start-up (whatever a power loss or a person left of it): it is
// kept as an interrupted run, dropped, or moved aside, never left in the way, and what is kept reads back.
#include "FuzzSupport.h"

#include "results/RecordJson.h"
#include "results/ResultSpool.h"
#include "core/RegularFile.h"
#include "results/RunJournalFile.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    // Read on its own: a run it gives writes out and reads back the same.
    if (const std::optional<RunRecord> run = RunJournalFile::recover(bytes, QDateTime::currentDateTimeUtc())) {
        if (run->state != QLatin1String(RunRecord::kInterrupted))
            Fuzz::fail("a run kept from its journal is not marked interrupted");
        const QByteArray written = RecordToJson(*run);
        const std::optional<RunRecord> again = RecordFromJson(written, nullptr);
        if (!again || RecordToJson(*again) != written)
            Fuzz::fail("a run kept from its journal does not read back as written");
    }
    // Found at start-up under a run's name.
    const QString folder = QDir(Fuzz::scratchFolder()).filePath(QStringLiteral("journals"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString runId = QStringLiteral("3cd8846b-6340-4b5b-bda1-c3dc28e22438");
    const QString path = RunJournalFile::pathOf(folder, runId);
    Fuzz::writeFile(path, bytes);
    ResultSpool spool(folder);
    int notes = 0;
    const int kept = spool.recoverJournals([&notes](const QString &) { ++notes; });
    if (QFile::exists(path))
        Fuzz::fail("a journal nobody holds stayed in the spool");
    if (notes > 1)
        Fuzz::fail("one journal was said more than once");
    if (kept == 1) {
        const std::optional<QByteArray> stored = ReadRegularFile(spool.pathOf([&runId] {
            RunRecord r;
            r.runId = runId;
            return r;
        }()), ResultSpool::kMaxRecordBytes);
        const std::optional<RunRecord> record = stored ? RecordFromJson(*stored, nullptr) : std::nullopt;
        if (!record || record->runId != runId || record->state != QLatin1String(RunRecord::kInterrupted))
            Fuzz::fail("a journal kept as a run left no record of that run in the spool");
    }
    return 0;
}
