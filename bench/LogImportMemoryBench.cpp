// The memory an import takes: logs made of nothing but the longest packed runs of spaces, two bytes
// for 225 spaces, as a crafted file would be. The counter peak_MB is the process's resident peak during
// the import (the kernel's high-water mark, reset before each one), so it includes the display's copy;
// own_peak_MB is that peak less what was resident just before, the import's own.
#include "program/ScriptedForms.h"
#include "program/ScriptedOperator.h"
#include "station/Station.h"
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

// Resets the kernel's resident high-water mark of this process.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A figure of the process's status in MB: "VmHWM:" the resident high-water mark since the last
// reset, "VmRSS:" what is resident now.
double statusMegabytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// A log of the given size of the longest runs, in lines of 1,000 runs (225,000 spaces each).
void writeCraftedLog(const QString &path, qint64 bytes)
{
    const QByteArray longestRun = QByteArray("\x01") + char(225 + 30);
    const QByteArray line = longestRun.repeated(1000) + "\r\n";
    QFile log(path);
    log.open(QIODevice::WriteOnly);
    while (log.size() < bytes)
        log.write(line);
}

void BM_ImportCraftedSpaces(benchmark::State &state)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    auto clock = std::make_unique<VirtualClock>();
    auto bus = std::make_unique<SimulatedBus>(*clock);
    Station probe(std::move(clock), std::move(bus), std::make_unique<ScriptedOperator>());
    probe.scope.LogFolder = QStringLiteral("LOG420A");
    const QString folder = LogFolderPath(probe);
    QDir().mkpath(folder);
    writeCraftedLog(QDir(folder).filePath(QStringLiteral("Crafted.log")), state.range(0) * 1024);

    double peak = 0;
    double own = 0;
    bool imported = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto stationClock = std::make_unique<VirtualClock>();
        auto stationBus = std::make_unique<SimulatedBus>(*stationClock);
        Station station(std::move(stationClock), std::move(stationBus), std::make_unique<ScriptedOperator>());
        station.scope.LogFolder = QStringLiteral("LOG420A");
        auto forms = std::make_unique<ScriptedForms>();
        forms->queueOpenLog(QStringLiteral("Crafted"));
        station.setForms(std::move(forms));
        resetPeak();
        // What earlier benchmarks left resident is not this import's.
        const double before = statusMegabytes("VmRSS:");
        state.ResumeTiming();
        AppendLogFile(station);
        state.PauseTiming();
        const double after = statusMegabytes("VmHWM:");
        peak = std::max(peak, after);
        own = std::max(own, after - before);
        imported = station.log.LogActive;
        ShutLogFile(station);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.counters["own_peak_MB"] = own;
    state.counters["imported"] = imported ? 1 : 0;
}
// 145 kB expands to 16 million characters, 290 kB to 33.5 million and 580 kB to 66.6 million, just
// within the bound (all taken); 1.6 MB and 8 MB go beyond it (refused as corrupt).
BENCHMARK(BM_ImportCraftedSpaces)->Arg(145)->Arg(290)->Arg(580)->Arg(1600)->Arg(8192)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
