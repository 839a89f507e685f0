// The time the messaging layer adds over the driver calls it makes: DevWrite against ibwrt, DevQuery
// against ibwrt + ibrd, on the simulated bus with the virtual clock (so DevQuery's Pause costs no
// waiting, only the layer's own work).
#include "bus/DeviceMessaging.h"
#include "bus/GpibConstants.h"
#include "program/ScriptedOperator.h"
#include "station/Station.h"
#include "core/VirtualClock.h"
#include "sim/SimDevice.h"
#include "sim/SimulatedBus.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QByteArray kIdReply = "TEK/TDS 420A,CF:91.1CT FV:v1.0.2e\n";

// Answers queries only, so commands leave nothing waiting to be read.
class QueryDevice : public SimDevice
{
protected:
    void receive(const QByteArray &message) override
    {
        if (message.endsWith('?'))
            reply(kIdReply);
    }
};

class Bench
{
public:
    Bench()
    {
        auto clock = std::make_unique<VirtualClock>();
        auto bus = std::make_unique<SimulatedBus>(*clock);
        m_bus = bus.get();
        m_bus->attach(1, std::make_shared<QueryDevice>());
        m_station = std::make_unique<Station>(std::move(clock), std::move(bus), std::make_unique<ScriptedOperator>());
        ud = m_bus->ibdev(0, 1, 0, Gpib::T3s, 1, 0);
    }
    Station &station() { return *m_station; }
    SimulatedBus &bus() { return *m_bus; }
    int ud = 0;

private:
    SimulatedBus *m_bus;
    std::unique_ptr<Station> m_station;
};

const char kCommand[] = "CH1:SCALE 1.0E-2";
const char kQuery[] = "ID?";

void BM_Direct_ibwrt(benchmark::State &state)
{
    Bench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.bus().ibwrt(bench.ud, kCommand, sizeof kCommand - 1));
}
BENCHMARK(BM_Direct_ibwrt);

void BM_DevWrite(benchmark::State &state)
{
    Bench bench;
    const QString command = QString::fromLatin1(kCommand);
    for (auto _ : state)
        DevWrite(bench.station(), bench.ud, command);
}
BENCHMARK(BM_DevWrite);

void BM_Direct_ibwrt_ibrd(benchmark::State &state)
{
    Bench bench;
    char buffer[512];
    for (auto _ : state) {
        bench.bus().ibwrt(bench.ud, kQuery, sizeof kQuery - 1);
        benchmark::DoNotOptimize(bench.bus().ibrd(bench.ud, buffer, sizeof buffer));
    }
}
BENCHMARK(BM_Direct_ibwrt_ibrd);

void BM_DevQuery(benchmark::State &state)
{
    Bench bench;
    const QString query = QString::fromLatin1(kQuery);
    for (auto _ : state)
        benchmark::DoNotOptimize(DevQuery(bench.station(), bench.ud, query));
    if (DevQuery(bench.station(), bench.ud, query) != QString::fromLatin1(kIdReply.trimmed()))
        state.SkipWithError("the query did not come back whole");
}
BENCHMARK(BM_DevQuery);

} // namespace
