// The served VXI-11 gateway under many clients, on real time (rpcbind must run, as the tests start it).
// Goals: with 7 clients waiting on time-outs of one instrument, a client of another keeps at least 90 %
// of its alone rate; 8 clients sharing one instrument by locks have every query answered, none refused.
#include "vxi11/GatewayClient.h"

#include "core/RealClock.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <vector>

namespace {

constexpr long kWaitLock = 0x01;

std::unique_ptr<RunningGateway> twoInstruments()
{
    return std::make_unique<RunningGateway>(std::make_unique<RealClock>(), [](SimulatedBus &bus) {
        bus.attach(6, std::make_shared<EchoDevice>("OTHER,1"));
    });
}

// Queries per second of one client on address 6 over the time given.
double queryRate(quint16 port, double seconds)
{
    RawClient client(port);
    const long lid = client.link("gpib0,6", false).lid;
    QElapsedTimer timer;
    timer.start();
    long queries = 0;
    while (timer.elapsed() < seconds * 1000) {
        if (client.write(lid, "ID?") != 0 || client.read(lid, 1000) != 0)
            return 0.0;
        ++queries;
    }
    return queries / (timer.elapsed() / 1000.0);
}

void BM_QueriesWhileSevenClientsWaitOnTimeOuts(benchmark::State &state)
{
    const auto gateway = twoInstruments();
    for (auto _ : state) {
        const double alone = queryRate(gateway->server->port(), 1.0);
        std::atomic<bool> waiting{true};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 7; ++i)
            waiters.emplace_back([&] {
                RawClient client(gateway->server->port());
                const long lid = client.link("gpib0,5", false).lid;
                while (waiting)
                    client.read(lid, 200); // nothing queued: each read waits its time-out
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double loaded = queryRate(gateway->server->port(), 1.0);
        waiting = false;
        for (auto &waiter : waiters)
            waiter.join();
        state.counters["alone_per_s"] = alone;
        state.counters["loaded_per_s"] = loaded;
        state.counters["share"] = alone > 0 ? loaded / alone : 0.0;
    }
}
BENCHMARK(BM_QueriesWhileSevenClientsWaitOnTimeOuts)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EightClientsShareOneInstrumentByLocks(benchmark::State &state)
{
    const auto gateway = twoInstruments();
    constexpr int kClients = 8;
    constexpr int kQueries = 200;
    for (auto _ : state) {
        std::atomic<long> answered{0};
        std::atomic<long> refused{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back([&] {
                RawClient client(gateway->server->port());
                const long lid = client.link("gpib0,5", false).lid;
                for (int q = 0; q < kQueries; ++q) {
                    QByteArray reply;
                    if (client.lock(lid, kWaitLock, 10000) == 0 && client.write(lid, "ID?") == 0
                        && client.read(lid, 1000, &reply) == 0 && reply == "ECHO,1\n")
                        ++answered;
                    else
                        ++refused;
                    client.unlock(lid);
                }
            });
        for (auto &client : clients)
            client.join();
        state.counters["answered"] = static_cast<double>(answered);
        state.counters["refused"] = static_cast<double>(refused);
    }
}
BENCHMARK(BM_EightClientsShareOneInstrumentByLocks)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
