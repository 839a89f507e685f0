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

#include "SyntheticRecord.h"

#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

// The seeded runs and the station's own record share this serial, so the window is opened on the
// scope that has the stored runs.
const QString kSerial = QStringLiteral("B1000");

RunRecord fullSequence(int run)
{
    return SyntheticFullSequence(kSerial, run);
}

void BM_HistoryWindowOpens(benchmark::State &state)
{
    const int runs = static_cast<int>(state.range(0));
    SimStation sim;
    sim.station().results.record().serial = kSerial;
    // The library may call this function more than once while it settles the iteration count.
    // Without emptying the folder, a second call would add its runs to the first call's and the
    // row count below would no longer match. Whatever folder the variable names is deleted, so it
    // must already point at a temporary home.
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
    {
        // The block ends the store's life before the timed loop, so seeding is not part of the
        // figure.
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
// Real time is used so that waits on the disk count, not just processor time.
BENCHMARK(BM_HistoryWindowOpens)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CertificateOfAFullSequence(benchmark::State &state)
{
    // Built once outside the loop, so the figure covers making and printing the certificate but
    // not the record.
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
