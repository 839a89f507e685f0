#include "report/CertificatePrint.h"

#include "station/MainView.h"
#include "results/CertificateNumbers.h"
#include "results/RecordJson.h"
#include "results/RunRecording.h"
#include "results/RunJournalFile.h"
#include "results/RunResults.h"
#include "results/ScopeHistory.h"
#include "station/Station.h"
#include "station/TestCatalogue.h"
#include "report/Certificate.h"
#include "report/PrintModule.h"
#include "station/PrinterObject.h"
#include "results/ResultReader.h"
#include "results/ResultStore.h"
#include "station/AppState.h"
#include "station/RunRecorder.h"
#include "core/Calendar.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

// Why a certificate is not printed, said on the display; the command has failed.
void refuse(Station &station, const QString &why)
{
    station.view().appendDisplayLine(QStringLiteral("Print Certificate: ") + why);
    station.app.CommandFailed = true;
}

} // namespace

std::optional<RunRecord> CertificateRecord(Station &station, QString *problem)
{
    RecordUpdate(station);
    // This run is certified as it stands now: it ends here, and its record file says so too.
    if (station.results.record().verified()) {
        if (!station.results.kept())
            RecordFinish(station);
        return station.results.record();
    }
    const QString serial = station.results.record().scopeSerial;
    if (serial.isEmpty()) {
        *problem = QStringLiteral("nothing was verified in this run, and the scope's serial is not known to look up "
                                  "its last run; give it with --serial or in the log.");
        return std::nullopt;
    }
    const DatabaseTarget target = ResultsDatabaseTarget();
    if (const QString readProblem = ResultsReadProblem(target); !readProblem.isEmpty()) {
        *problem = QStringLiteral("nothing was verified in this run, and ") + readProblem;
        return std::nullopt;
    }
    ResultStore store(target, station.databaseSessions.get());
    ResultReader reader(store);
    std::optional<RunRecord> last = reader.lastRecordOfSerial(serial);
    if (!last)
        *problem = QStringLiteral("nothing was verified in this run, and ") + reader.error() + QLatin1Char('.');
    return last;
}

QString RecordSha256(const RunRecord &record)
{
    return QString::fromLatin1(QCryptographicHash::hash(RecordToJson(record), QCryptographicHash::Sha256).toHex());
}

std::optional<Certificate> IssueCertificate(Station &station, const RunRecord &record, QString *problem)
{
    const DatabaseTarget target = ResultsDatabaseTarget();
    const auto fail = [problem](const QString &why) {
        *problem = QStringLiteral("the certificate was not printed: its number could not be assigned: ") + why;
        return std::nullopt;
    };
    if (!target.valid() || target.kind == DatabaseTarget::Kind::None)
        return fail(QStringLiteral("the number comes from the results database, and ") + ResultsReadProblem(target));
    ResultStore store(target, station.databaseSessions.get());
    // The run as stored is what the certificate states and what its SHA-256 ties it to; this run's
    // record is stored now, as it stands, if it is not yet.
    RunRecord toStore = record;
    if (!toStore.end.isValid())
        toStore.end = station.calendar().nowUtc();
    if (store.store(toStore) == ResultStore::Outcome::Failed)
        return fail(QStringLiteral("the results database %1 did not take the run: %2").arg(target.displayName(), store.error()));
    ResultReader reader(store);
    const std::optional<RunRecord> stored = reader.record(record.runId);
    if (!stored)
        return fail(QStringLiteral("the results database %1 could not be read: %2").arg(target.displayName(), reader.error()));
    const QDate today = station.calendar().today();
    CertificateNumbers numbers(store);
    std::optional<IssuedCertificate> issued =
        numbers.issue(record.runId, station.lab.certificatePrefix, RecordSha256(*stored), today);
    if (!issued)
        return fail(QStringLiteral("the results database %1: %2").arg(target.displayName(), numbers.error()));
    // Not printed whole before (a print that failed, a dialog cancelled): this is the original, issued today.
    if (!issued->copy)
        issued->issued = today;
    return Certificate(*stored, CatalogueTestNames(), Certificate::Issue{station.lab, *issued, today});
}

void PrintCertificate(Station &station)
{
    QString problem;
    const std::optional<RunRecord> record = CertificateRecord(station, &problem);
    const std::optional<Certificate> certificate = record ? IssueCertificate(station, *record, &problem) : std::nullopt;
    if (!certificate) {
        refuse(station, problem);
        return;
    }
    // A certified record never grows: what is verified next begins a record of its own. It is stored
    // already, so its journal has nothing more to keep.
    if (record->runId == station.results.record().runId) {
        QFile::remove(RunJournalFile::pathOf(ResultsSpoolFolder(), record->runId));
        station.results.markKept();
    }
    if (!PrintCopies(station, [&certificate](PrinterObject &printer) { return certificate->print(printer); }))
        return;
    if (certificate->issue().certificate.copy)
        return;
    ResultStore store(ResultsDatabaseTarget(), station.databaseSessions.get());
    CertificateNumbers numbers(store);
    if (!numbers.markPrinted(record->runId, certificate->issue().printed, station.calendar().nowUtc()))
        station.view().appendDisplayLine(QStringLiteral("Print Certificate: printed, but the results database did not "
                                                        "note it (%1): a later print will not say copy.")
                                             .arg(numbers.error()));
}
