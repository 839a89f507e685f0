// What a Pause costs the processor while it waits on the real clock. It must stay far below one core
// (a busy loop letting events run burns all of it); the busy loop is measured alongside for reference.
#include "bus/DeviceMessaging.h"
#include "core/DoEvents.h"
#include "core/RealClock.h"
#include "program/ScriptedOperator.h"
#include "station/Station.h"
#include "core/VirtualClock.h"
#include "sim/SimulatedBus.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

// Processor seconds used by every thread of the process.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double wallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs body once per iteration and reports the processor time it used as a share of the wall time.
template <typename Body>
void measureCpuShare(benchmark::State &state, Body &&body)
{
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        const double wallStart = wallSeconds();
        body();
        cpu += processCpuSeconds() - cpuStart;
        wall += wallSeconds() - wallStart;
    }
    state.counters["cpu_percent_of_core"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["wall_s"] = wall / static_cast<double>(state.iterations());
}

void BM_PauseOnRealClock(benchmark::State &state)
{
    VirtualClock busClock;
    Station station(std::make_unique<RealClock>(), std::make_unique<SimulatedBus>(busClock),
                    std::make_unique<ScriptedOperator>());
    const auto seconds = static_cast<float>(state.range(0));
    measureCpuShare(state, [&] { Pause(station, seconds); });
}
BENCHMARK(BM_PauseOnRealClock)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The reference: waiting by letting events run in a loop until the time is up.
void BM_BusyDoEventsLoop(benchmark::State &state)
{
    const double seconds = static_cast<double>(state.range(0));
    measureCpuShare(state, [&] {
        const double end = wallSeconds() + seconds;
        while (wallSeconds() < end)
            DoEvents();
    });
}
BENCHMARK(BM_BusyDoEventsLoop)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
