/*
 * Takes a run's record to its destinations: a JSON file, a JUnit file and the results database,
 * with a spool folder taking the record when the database fails. DeliverRunRecord finishes the
 * record and then tries each destination in turn; a failure is passed on as a note and does not
 * stop the others. SendSpooledRecords is the counterpart that later sends what the spool holds.
 * SaveResultRecord serves the operator instead, with a file dialog and a message box. The database
 * target and the spool folder are worked out at each use by the same two functions, so keeping and
 * sending agree on the place.
 */
#include "framework/RunResults.h"

#include "framework/DataFolders.h"
#include "framework/MessageBoxApi.h"
#include "framework/Platform.h"
#include "framework/RunRecording.h"
#include "framework/Settings.h"
#include "framework/Station.h"
#include "results/JunitReport.h"
#include "results/RecordJson.h"
#include "results/ResultSpool.h"
#include "results/ResultStore.h"
#include "results/WholeFile.h"

#include <QDir>

namespace {

constexpr int kCritical = 16;

void tell(const RecordDestinations &destinations, const QString &text)
{
    // The callback may be unset; the text is then dropped.
    if (destinations.note)
        destinations.note(text);
}

void writeFile(const RecordDestinations &destinations, const QString &path, const QByteArray &bytes)
{
    // An empty path means this file was not asked for, which is no failure and gives no note.
    if (path.isEmpty())
        return;
    QString error;
    if (!WriteWholeFile(path, bytes, &error))
        tell(destinations, QStringLiteral("The result record could not be written: %1").arg(error));
}

void storeOrSpool(const RunRecord &record, const RecordDestinations &destinations)
{
    const DatabaseTarget target = ResultsDatabaseTarget();
    // A setting that cannot be used is reported, while Kind::None below is a choice and stays
    // silent. The record is not spooled in either case.
    if (!target.valid()) {
        tell(destinations, target.problem);
        return;
    }
    if (target.kind == DatabaseTarget::Kind::None)
        return;
    ResultStore store(target);
    // Only Failed leads to the spool; any other outcome ends the delivery here.
    if (store.store(record) != ResultStore::Outcome::Failed)
        return;
    QString spoolError;
    // The three texts go into one arg call, which fills the places in a single pass: a "%1" inside
    // an error text is not taken for a placeholder.
    if (ResultSpool(ResultsSpoolFolder()).keep(record, &spoolError))
        tell(destinations, QStringLiteral("Results database %1 not reached (%2); the record waits in %3.")
                               .arg(target.displayName(), store.error(), QDir::toNativeSeparators(ResultsSpoolFolder())));
    else
        tell(destinations, QStringLiteral("Results database %1 not reached (%2), and the spool refused the record: %3")
                               .arg(target.displayName(), store.error(), spoolError));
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

void SendSpooledRecords(const RecordDestinations &destinations)
{
    ResultSpool spool(ResultsSpoolFolder());
    // Nothing waiting, nothing to connect to: a start never waits on the database for nothing.
    if (spool.files().isEmpty())
        return;
    // No note is given for an unusable or absent target; the spooled files are left as they are.
    const DatabaseTarget target = ResultsDatabaseTarget();
    if (!target.valid() || target.kind == DatabaseTarget::Kind::None)
        return;
    ResultStore store(target);
    const ResultSpool::Sent sent = spool.sendAll(store);
    // The two counts are independent, so one call can give both notes.
    if (sent.waiting > 0)
        tell(destinations, QStringLiteral("Results database %1 not reached (%2); %3 record(s) still wait in the spool.")
                               .arg(target.displayName(), store.error())
                               .arg(sent.waiting));
    if (sent.unreadable > 0)
        tell(destinations, QStringLiteral("%1 file(s) in %2 are no result record and were left there.")
                               .arg(sent.unreadable)
                               .arg(QDir::toNativeSeparators(ResultsSpoolFolder())));
}

void DeliverRunRecord(Station &station, const RecordDestinations &destinations)
{
    // Has to come before the record is read, so that the files and the database get the finished
    // record.
    RecordFinish(station);
    const RunRecord &record = station.results.record();
    if (!record.verified()) {
        // The note is for a caller who named a file and will find none. With only the database as
        // destination the function returns without a word.
        if (!destinations.recordFile.isEmpty() || !destinations.junitFile.isEmpty())
            tell(destinations, QStringLiteral("Nothing was verified; no result record was written."));
        return;
    }
    writeFile(destinations, destinations.recordFile, RecordToJson(record));
    writeFile(destinations, destinations.junitFile, JunitReport(record));
    storeOrSpool(record, destinations);
}

void SaveResultRecord(Station &station)
{
    Platform::SaveFileRequest request;
    request.title = QStringLiteral("Save Result Record");
    request.folder = DataFolder();
    request.fileName = QStringLiteral("record.json");
    request.filter = QStringLiteral("Result Records (*.json)");
    const QString path = station.platform().SaveFileDialog(station, request);
    // An empty path is a cancelled dialog: the record is not updated and the command does not
    // count as failed.
    if (path.isEmpty())
        return;
    // The record so far: a run still going has no end time yet.
    RecordUpdate(station);
    QString error;
    if (!WriteWholeFile(path, RecordToJson(station.results.record()), &error)) {
        station.app.CommandFailed = true;
        ShowMessage(station, QStringLiteral("The result record could not be written to ") + QDir::toNativeSeparators(path)
                                 + QStringLiteral("."),
                    kCritical, QStringLiteral("Save Result Record"));
    }
}
