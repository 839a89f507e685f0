// The history window on a scope with 1,000 stored runs, and the certificate of a full sequence.
#include "results/RunResults.h"
#include "station/Station.h"
#include "station/TestCatalogue.h"
#include "report/Certificate.h"
#include "report/ui/QtPrinter.h"
#include "results/ResultStore.h"
#include "results/ui/HistoryForm.h"
#include "support/SimStation.h"
#include "station/RunRecorder.h"

#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

const QString kSerial = QStringLiteral("B1000");

// A full sequence as the record keeps it: nine tests of 20 graded rows, a bench of seven instruments.
RunRecord fullSequence(int run)
{
    RunRecord r;
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.programName = QStringLiteral("Osvanti PV");
    r.programVersion = QStringLiteral("2.0.4");
    r.host = QStringLiteral("bench7");
    r.start = QDateTime(QDate(2000, 1, 1), QTime(9, 0), Qt::UTC).addDays(run);
    r.end = r.start.addSecs(1800);
    r.operatorName = QStringLiteral("Ann");
    r.serial = kSerial;
    r.scopeSerial = kSerial;
    r.scopeModel = QStringLiteral("TDS 420A");
    r.scopeFirmware = QStringLiteral("1.1e");
    r.scopeAddress = 1;
    r.scopeIdentification = QStringLiteral("TEK/TDS 420A,CF:91.1CT,FV:v1.1e");
    for (int i = 0; i < 6; ++i)
        r.instruments.append({QStringLiteral("instrument"), 10 + i, QStringLiteral("ID TEK/SI5020,V81.1,F1.0"),
                              QStringLiteral("Tektronix SI 5020")});
    r.compensationFiles = {{QStringLiteral("SI5020.cfg"), r.start}, {QStringLiteral("SysSkew.dat"), r.start}};
    r.selfCalibrationRan = true;
    r.selfCalibrationResult = QStringLiteral("Self Calibration has been succesfully performed.");
    r.selfCalibrationPassed = true;
    for (int t = 1; t <= 9; ++t) {
        RecordTest test;
        test.name = QStringLiteral("Test %1").arg(t);
        test.verdict = TestVerdict::Pass;
        for (int row = 0; row < 20; ++row) {
            RecordMeasurement m;
            m.labels = {QStringLiteral("CH%1").arg(row % 4 + 1), QStringLiteral("%1 mV/div").arg(row + 1)};
            m.low = 0.99;
            m.high = 1.01;
            m.measured = 1.0 + 0.00001 * ((run + row) % 900);
            m.unit = QStringLiteral("V");
            m.verdict = RowVerdict::Pass;
            test.measurements.append(m);
        }
        r.tests.append(test);
    }
    r.sequenceVerdict = RunState::Passed;
    return r;
}

void BM_HistoryWindowOpens(benchmark::State &state)
{
    const int runs = static_cast<int>(state.range(0));
    SimStation sim;
    sim.station().results.record().serial = kSerial;
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
    {
        ResultStore store(ResultsDatabaseTarget());
        for (int run = 0; run < runs; ++run)
            if (store.store(fullSequence(run)) != ResultStore::Outcome::Stored) {
                state.SkipWithError(qPrintable(store.error()));
                return;
            }
    }
    for (auto _ : state) {
        // Opened as the menu opens it: the runs read, the list filled, the newest run shown.
        HistoryForm form(sim.station());
        form.RunList->setCurrentCell(0, 0);
        if (form.RunList->rowCount() != runs)
            state.SkipWithError("not every run listed");
    }
    state.counters["runs"] = runs;
}
BENCHMARK(BM_HistoryWindowOpens)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CertificateOfAFullSequence(benchmark::State &state)
{
    const RunRecord record = fullSequence(0);
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        const Certificate certificate(record, CatalogueTestNames());
        auto printer = QtPrinter::forPdfFile(dir.filePath(QStringLiteral("certificate.pdf")));
        if (!certificate.print(*printer))
            state.SkipWithError("the certificate did not print");
        printer.reset();   // the file is written whole here
        pages = static_cast<int>(certificate.pages().size());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_CertificateOfAFullSequence)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
