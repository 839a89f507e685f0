// How many queries per second of CPU the simulated bench answers: identification, settings and
// router commands through the bus, as the program sends them.
#include "core/VirtualClock.h"
#include "sim/BenchProfile.h"
#include "sim/SimBench.h"
#include "sim/SimulatedBus.h"

#include <benchmark/benchmark.h>

namespace {

// Opens the instrument at the address the profile gives for the section, then times one write and
// one read per iteration. The message has to hold a query, since each pass reads a reply into the
// same buffer.
void queryLoop(benchmark::State &state, const char *section, const QByteArray &message)
{
    VirtualClock clock;
    // The bus is built on the clock and the bench on the bus, so this order of declaration also
    // has them destroyed in reverse.
    SimulatedBus bus(clock);
    // The generator cases speak the R&S generator's commands.
    BenchProfile profile = *BenchProfile::builtIn(QStringLiteral("auto"));
    // Changes only this function's own copy of the profile, and has to come before the bench is
    // built from it.
    profile.set(QStringLiteral("Generator"), QStringLiteral("Model"), QStringLiteral("SME03"));
    SimBench bench(bus, profile, false);
    const int ud = bus.ibdev(0, bench.address(QLatin1String(section)), 0, 12, 1, 0);
    char buffer[512];
    for (auto _ : state) {
        bus.ibwrt(ud, message.constData(), static_cast<long>(message.size()));
        benchmark::DoNotOptimize(bus.ibrd(ud, buffer, sizeof buffer));
    }
    // Counts one item per write and read pair, however many commands the message joins with
    // semicolons.
    state.SetItemsProcessed(state.iterations());
}

void BM_GeneratorIdentification(benchmark::State &state)
{
    queryLoop(state, "Generator", "*IDN?");
}
BENCHMARK(BM_GeneratorIdentification);

void BM_GeneratorSettingAndQuery(benchmark::State &state)
{
    // Three settings and one query in a single message, so only FREQ? asks for something to read
    // back.
    queryLoop(state, "Generator", "POW .8485281V;FREQ 5E+07;OUTP ON;FREQ?");
}
BENCHMARK(BM_GeneratorSettingAndQuery);

void BM_ScannerRouteAndQuery(benchmark::State &state)
{
    queryLoop(state, "Router1", "INIT;CLOSE A1,A2,;CLOSE?");
}
BENCHMARK(BM_ScannerRouteAndQuery);

void BM_AttenuatorQuery(benchmark::State &state)
{
    queryLoop(state, "Attenuator", "ATT  400;ATT?");
}
BENCHMARK(BM_AttenuatorQuery);

void BM_RoutedSignalAtInput(benchmark::State &state)
{
    VirtualClock clock;
    SimulatedBus bus(clock);
    SimBench bench(bus, *BenchProfile::builtIn(QStringLiteral("auto")), false);
    const int r1 = bus.ibdev(0, bench.address(QStringLiteral("Router1")), 0, 12, 1, 0);
    const int r2 = bus.ibdev(0, bench.address(QStringLiteral("Router2")), 0, 12, 1, 0);
    // The length is given by hand: "INIT;CLOSE A1," is 14 characters, without the terminating
    // null.
    bus.ibwrt(r1, "INIT;CLOSE A1,", 14);
    bus.ibwrt(r2, "INIT;CLOSE A1,", 14);
    // Both routes are closed and virtual time moved on one second before timing starts; the loop
    // then measures only the signal lookup, with no bus traffic.
    clock.advance(1.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.signalPath().signalAt(ScopeInput::CH1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoutedSignalAtInput);

} // namespace
