// The log's costs: a display line and its packed log line, and the import of a large log.
#include "core/DataFolders.h"
#include "program/ScriptedForms.h"
#include "program/ScriptedOperator.h"
#include "station/Station.h"
#include "runner/TestFrame.h"
#include "core/VirtualClock.h"
#include "report/LogFile.h"
#include "sim/SimulatedBus.h"
#include "station/LogState.h"
#include "station/ScopeState.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Its runs of spaces give PackLine something to shorten, as the columns of a result line do.
const QString kRow = QStringLiteral("   CH 1      VERTICAL SCALE  10 mV     MEASURED   9.98 mV    LIMIT  9.70 - 10.30 mV  PASS");

std::unique_ptr<Station> makeStation()
{
    // The bus keeps using the clock after ownership passes to the station; moving a unique_ptr
    // leaves the object at the same address.
    auto clock = std::make_unique<VirtualClock>();
    auto bus = std::make_unique<SimulatedBus>(*clock);
    auto station = std::make_unique<Station>(std::move(clock), std::move(bus), std::make_unique<ScriptedOperator>());
    station->scope.ScopeModel = QStringLiteral("TDS 420A");
    station->scope.LogFolder = QStringLiteral("LOG420A");
    return station;
}

// 10,000 result lines through PrintScreen with a log open: display line, packing, write and flush.
void BM_PrintScreenWithLog(benchmark::State &state)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    for (auto _ : state) {
        // Each pass gets a new station and log outside the timing, so just the PrintScreen calls
        // are measured.
        state.PauseTiming();
        auto station = makeStation();
        QDir().mkpath(LogFolderPath(*station));
        auto forms = std::make_unique<ScriptedForms>();
        // Queued before CreateLogFile runs, so that the form has its answer ready and nobody has
        // to fill it in.
        forms->queueLogFile({QString(), QStringLiteral("Bench"), QString(), QString()});
        station->setForms(std::move(forms));
        CreateLogFile(*station, &PrintScreen);
        state.ResumeTiming();
        for (int i = 0; i < state.range(0); ++i)
            PrintScreen(*station, kRow);
        state.PauseTiming();
        ShutLogFile(*station);
        // The timer must be running when the loop comes round, because the next pass begins by
        // pausing it.
        state.ResumeTiming();
    }
    // Counts lines rather than passes: 3 passes of 10,000 lines are 30,000 items, so the rate
    // reads as lines per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PrintScreenWithLog)->Arg(10000)->Unit(benchmark::kMillisecond);

// The import of a 10 MB log: read, unpack every line, show it.
void BM_ImportTenMegabyteLog(benchmark::State &state)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // This station serves just to find the log folder; each pass imports into a new one.
    auto probe = makeStation();
    const QString folder = LogFolderPath(*probe);
    QDir().mkpath(folder);
    {
        // The block closes both files, which writes out their buffers, before an import reads
        // them.
        QFile log(QDir(folder).filePath(QStringLiteral("Big.log")));
        log.open(QIODevice::WriteOnly);
        const QByteArray line = PackLine(kRow).toLatin1() + "\r\n";
        // The size is that of the packed lines and is checked before each write, so the file ends
        // at 10,485,760 bytes or less than one line beyond.
        while (log.size() < 10 * 1024 * 1024)
            log.write(line);
        // Shares the base name Big with the log, the name queued for the import below.
        QFile status(QDir(folder).filePath(QStringLiteral("Big.tst")));
        status.open(QIODevice::WriteOnly);
        status.write(" 0  0  0  0  0  0  0  0  0 ");
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto station = makeStation();
        auto forms = std::make_unique<ScriptedForms>();
        forms->queueOpenLog(QStringLiteral("Big"));
        station->setForms(std::move(forms));
        state.ResumeTiming();
        AppendLogFile(*station);
        state.PauseTiming();
        // LogActive is the sign that the import succeeded; without this check a refused log would
        // pass for a very fast import.
        if (!station->log.LogActive)
            state.SkipWithError("the log was not imported");
        ShutLogFile(*station);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportTenMegabyteLog)->Unit(benchmark::kMillisecond);

} // namespace
