// The round-trip cost of a query through the adapter back end: the program's driver talking over
// a loopback TCP socket to the simulated bench served as a Prologix-style adapter (on a thread of
// this process), against the same query on the simulated bus directly. Both benches run on the
// virtual clock, so the difference is the protocol, the socket and the two ends' work.
#include "bus/GpibConstants.h"
#include "bus/PrologixDriver.h"
#include "framework/VirtualClock.h"
#include "sim/EchoDevice.h"
#include "sim/PrologixServer.h"
#include "sim/SimulatedBus.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const char kQuery[] = "*IDN?";

struct DirectBus
{
    VirtualClock clock;
    SimulatedBus bus{clock};
    int ud = 0;

    DirectBus()
    {
        bus.attach(1, std::make_shared<EchoDevice>("TEKTRONIX,TDS 420A,0,CF:91.1CT FV:v1.0.2e"));
        ud = bus.ibdev(0, 1, 0, Gpib::T3s, 1, 0);
    }
};

struct ServedBus
{
    DirectBus served;
    PrologixServer server{served.bus};
    std::atomic<bool> running{true};
    std::thread thread;
    std::unique_ptr<PrologixDriver> driver;
    int ud = 0;

    ServedBus()
    {
        QString error;
        if (!server.listen(QString(), 0, &error))
            return;
        thread = std::thread([this] { server.serve([this] { return running.load(); }); });
        PrologixDriver::Target target;
        target.host = QStringLiteral("127.0.0.1");
        target.port = server.port();
        driver = std::make_unique<PrologixDriver>(target);
        ud = driver->ibdev(0, 1, 0, Gpib::T3s, 1, 0);
    }
    ~ServedBus()
    {
        driver.reset();
        running = false;
        if (thread.joinable())
            thread.join();
    }
};

template <typename Driver>
void query(benchmark::State &state, Driver &driver, int ud)
{
    char buffer[512];
    for (auto _ : state) {
        driver.ibwrt(ud, kQuery, sizeof kQuery - 1);
        if (!(driver.ibrd(ud, buffer, sizeof buffer) & Gpib::END)) {
            state.SkipWithError("the query got no complete reply");
            break;
        }
    }
}

void BM_QueryOnSimulatedBus(benchmark::State &state)
{
    DirectBus bench;
    query(state, bench.bus, bench.ud);
}
BENCHMARK(BM_QueryOnSimulatedBus);

void BM_QueryThroughLoopbackAdapter(benchmark::State &state)
{
    ServedBus bench;
    if (!bench.driver || bench.ud <= 0) {
        state.SkipWithError("the served bench could not be reached");
        return;
    }
    query(state, *bench.driver, bench.ud);
}
BENCHMARK(BM_QueryThroughLoopbackAdapter)->UseRealTime();

} // namespace
