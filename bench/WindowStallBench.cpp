// How long the window thread goes without running its events while the self calibration waits for the
// oscilloscope's "*CAL?" reply, on the simulated bench at the window's default speed (simulated time 10
// times faster than real time). With the bus calls made straight from the window thread the window
// freezes for the whole wait; through ResponsiveDriver it keeps running its events.
#include "bus/ui/ResponsiveDriver.h"
#include "program/MainProgram.h"
#include "core/ScaledClock.h"
#include "program/ScriptedOperator.h"
#include "station/Station.h"
#include "scope/SelfCalibration.h"
#include "sim/BenchProfile.h"
#include "sim/SimBench.h"
#include "sim/SimulatedBus.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr double kWindowSpeed = 10.0;

void BM_SelfCalWindowStall(benchmark::State &state)
{
    const bool responsive = state.range(0) != 0;
    double longest = 0;
    for (auto _ : state) {
        auto clock = std::make_unique<ScaledClock>(kWindowSpeed);
        auto bus = std::make_unique<SimulatedBus>(*clock);
        SimulatedBus &simBus = *bus;
        std::unique_ptr<GpibDriver> driver = std::move(bus);
        if (responsive)
            driver = std::make_unique<ResponsiveDriver>(std::move(driver));
        Station station(std::move(clock), std::move(driver), std::make_unique<ScriptedOperator>());
        const auto profile = BenchProfile::load(QStringLiteral("auto"));
        if (!profile) {
            state.SkipWithError("no bench profile");
            return;
        }
        SimBench bench(simBus, *profile);
        FormLoad(station, {});

        // A window event every 10 ms: the longest gap between two is the longest freeze.
        QElapsedTimer sinceLast;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, static_cast<double>(sinceLast.restart()) / 1000.0);
        });
        sinceLast.start();
        ticker.start();
        SelfCal(station);
        ticker.stop();
        longest = std::max(longest, static_cast<double>(sinceLast.elapsed()) / 1000.0);
    }
    state.counters["longest_stall_s"] = longest;
}
BENCHMARK(BM_SelfCalWindowStall)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
