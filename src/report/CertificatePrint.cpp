#include "report/CertificatePrint.h"

#include "station/MainView.h"
#include "results/RunRecording.h"
#include "results/RunResults.h"
#include "results/ScopeHistory.h"
#include "station/Station.h"
#include "station/TestCatalogue.h"
#include "report/Certificate.h"
#include "report/PrintModule.h"
#include "station/PrinterObject.h"
#include "results/ResultReader.h"
#include "results/ResultStore.h"

std::optional<RunRecord> CertificateRecord(Station &station, QString *problem)
{
    RecordUpdate(station);
    if (station.results.record().verified())
        return station.results.record();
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
    ResultStore store(target);
    ResultReader reader(store);
    std::optional<RunRecord> last = reader.lastRecordOfSerial(serial);
    if (!last)
        *problem = QStringLiteral("nothing was verified in this run, and ") + reader.error() + QLatin1Char('.');
    return last;
}

void PrintCertificate(Station &station)
{
    QString problem;
    const std::optional<RunRecord> record = CertificateRecord(station, &problem);
    if (!record) {
        station.view().appendDisplayLine(QStringLiteral("Print Certificate: ") + problem);
        station.app.CommandFailed = true;
        return;
    }
    const Certificate certificate(*record, CatalogueTestNames());
    PrintCopies(station, [&certificate](PrinterObject &printer) { return certificate.print(printer); });
}
