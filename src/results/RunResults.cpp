#include "results/RunResults.h"

#include "core/DataFolders.h"
#include "core/MessageFlags.h"
#include "station/MessageBoxApi.h"
#include "station/Platform.h"
#include "results/RunRecording.h"
#include "core/Settings.h"
#include "station/Station.h"
#include "results/JunitReport.h"
#include "results/RecordJson.h"
#include "results/ResultSpool.h"
#include "results/ResultStore.h"
#include "results/RunJournalFile.h"
#include "results/SpoolCourier.h"
#include "results/WholeFile.h"
#include "station/AppState.h"
#include "station/RunRecorder.h"

#include <QDir>
#include <QFile>

#include <chrono>

namespace {

// The program's end waits this long at most for the database to take its record; the record stays in
// the spool whatever happens, so waiting longer buys nothing.
constexpr auto kStoreBound = std::chrono::seconds(10);

// The station's courier, made on first use: on the main thread, before any stop signal can ask it to end
// its waits (start-up sends the spool first).
RecordCourier &CourierOf(Station &station)
{
    if (!station.courier)
        station.courier = std::make_unique<SpoolCourier>();
    return *station.courier;
}

void tell(const RecordDestinations &destinations, const QString &text)
{
    if (destinations.note)
        destinations.note(text);
}

// A file asked for on the command line; false when it could not be written.
bool writeFile(const RecordDestinations &destinations, const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return true;
    QString error;
    if (WriteWholeFile(path, bytes, &error))
        return true;
    tell(destinations, QStringLiteral("The result record could not be written: %1").arg(error));
    return false;
}

bool wantsDatabase(const DatabaseTarget &target)
{
    return !target.valid() || target.kind != DatabaseTarget::Kind::None;
}

// The record reaches the database through the spool: kept first, then sent, removed once committed.
bool keepInSpool(Station &station, const RunRecord &record, const RecordDestinations &destinations)
{
    const DatabaseTarget target = ResultsDatabaseTarget();
    if (!wantsDatabase(target))
        return true;
    QString spoolError;
    if (ResultSpool(ResultsSpoolFolder()).keep(record, &spoolError)) {
        CourierOf(station).send(target, ResultsSpoolFolder());
        return true;   // with a refused setting it waits there; that was said at start
    }
    // No spool (a data folder that cannot be written): the database is the only place left.
    ResultStore store(target, station.databaseSessions.get());
    if (target.valid() && store.store(record) != ResultStore::Outcome::Failed)
        return true;
    tell(destinations, QStringLiteral("The result record could not be kept: the spool refused it (%1) and results "
                                      "database %2 did not take it (%3).")
                           .arg(spoolError, target.displayName(), target.valid() ? store.error() : target.problem));
    return false;
}

// What the spool holds (this run's record, or older ones sent since the start) is given its bound to
// reach the database; a stop asked for by a signal waits for nothing.
void awaitDatabase(Station &station, const RunRecord &record, const RecordDestinations &destinations)
{
    if (!station.courier || station.courier->idle())
        return;
    // Asked to end by a signal, the program waits for nothing; the record waits in the spool, which
    // is all there is to say (no database was waited for).
    if (station.stopRequested) {
        if (record.verified() && QFile::exists(ResultSpool(ResultsSpoolFolder()).pathOf(record)))
            tell(destinations, QStringLiteral("The record waits in %1 for the results database.")
                                   .arg(QDir::toNativeSeparators(ResultsSpoolFolder())));
        return;
    }
    if (station.courier->waitUntil(RecordCourier::Clock::now() + kStoreBound))
        return;
    if (record.verified() && QFile::exists(ResultSpool(ResultsSpoolFolder()).pathOf(record)))
        tell(destinations, QStringLiteral("Results database %1 did not answer within %2 s; the record waits in %3.")
                               .arg(ResultsDatabaseTarget().displayName())
                               .arg(std::chrono::seconds(kStoreBound).count())
                               .arg(QDir::toNativeSeparators(ResultsSpoolFolder())));
}

} // namespace

DatabaseTarget ResultsDatabaseTarget()
{
    const QString setting =
        GetSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"));
    return DatabaseTarget::parse(setting, QDir(DataFolder()).filePath(QStringLiteral("results.sqlite")));
}

QString ResultsSpoolFolder()
{
    return QDir(DataFolder()).filePath(QStringLiteral("spool"));
}

void JournalRuns(Station &station, const RecordDestinations &destinations)
{
    if (!wantsDatabase(ResultsDatabaseTarget()))
        return;
    const QString folder = ResultsSpoolFolder();
    ResultSpool(folder).recoverJournals(destinations.note);
    station.results.setJournal([folder, note = destinations.note](const RunRecord &record) -> std::unique_ptr<RunJournal> {
        return RunJournalFile::open(folder, record, note);
    });
}

void SendSpooledRecords(Station &station, const RecordDestinations &destinations)
{
    CourierOf(station).setNote(destinations.note);
    const DatabaseTarget target = ResultsDatabaseTarget();
    // A refused setting is said once, here; the run's records then wait in the spool.
    if (!target.valid()) {
        tell(destinations, target.problem + QStringLiteral(" Records wait in %1.").arg(QDir::toNativeSeparators(ResultsSpoolFolder())));
        return;
    }
    // Nothing waiting, nothing to connect to; and what waits is sent beside the run, never before it.
    if (!ResultSpool(ResultsSpoolFolder()).files().isEmpty())
        CourierOf(station).send(target, ResultsSpoolFolder());
}

void DeliverRunRecord(Station &station, const RecordDestinations &destinations)
{
    // A record kept when its run ended is complete; the files asked for still get it.
    const bool keptAlready = station.results.kept();
    if (!keptAlready)
        RecordFinish(station);
    const RunRecord &record = station.results.record();
    if (record.verified()) {
        const bool spooled = keptAlready || keepInSpool(station, record, destinations);
        bool kept = writeFile(destinations, destinations.recordFile, RecordToJson(record)) && spooled;
        kept = writeFile(destinations, destinations.junitFile, JunitReport(record)) && kept;
        if (!kept)
            station.app.RecordNotKept = true;
        // Kept whole: its journal ends. A record kept nowhere leaves its journal for the next start.
        if (spooled && !keptAlready)
            station.results.markKept();
    } else if (!destinations.recordFile.isEmpty() || !destinations.junitFile.isEmpty()) {
        tell(destinations, QStringLiteral("Nothing was verified; no result record was written."));
    }
    awaitDatabase(station, record, destinations);
}

void KeepRunRecord(Station &station, const RecordDestinations &destinations)
{
    if (station.results.kept() || !station.results.record().verified())
        return;
    RecordFinish(station);
    // A record kept nowhere leaves its journal, which the next start keeps the run from.
    if (!keepInSpool(station, station.results.record(), destinations))
        station.app.RecordNotKept = true;
    // Kept or said to be lost: either way this run is over, and the next one has a record of its own.
    station.results.markKept();
}

void SaveResultRecord(Station &station)
{
    Platform::SaveFileRequest request;
    request.title = QStringLiteral("Save Result Record");
    request.folder = DataFolder();
    request.fileName = QStringLiteral("record.json");
    request.filter = QStringLiteral("Result Records (*.json)");
    const QString path = station.platform().SaveFileDialog(station, request);
    if (path.isEmpty())
        return;
    // The record so far: a run still going has no end time yet.
    RecordUpdate(station);
    QString error;
    if (!WriteWholeFile(path, RecordToJson(station.results.record()), &error)) {
        station.app.CommandFailed = true;
        ShowMessage(station, QStringLiteral("The result record could not be written to ") + QDir::toNativeSeparators(path)
                                 + QStringLiteral("."),
                    MessageFlags::Critical, QStringLiteral("Save Result Record"));
    }
}
