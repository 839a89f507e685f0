// The round-trip cost of a query through a VXI-11 gateway: the simulated bench served as one (on a
// thread of this process, registered with the system's rpcbind) and queried over loopback by the
// program's back end, and by PyVISA with pyvisa-py (Debian's python3-pyvisa-py) as a third-party
// client. Goal: within 3x of the query through the served Prologix adapter
// (BM_QueryThroughLoopbackAdapter in PrologixBench.cpp). rpcbind must run (the tests start it).
#include "bus/AdapterLink.h"
#include "bus/GpibConstants.h"
#include "bus/Vxi11Driver.h"
#include "core/VirtualClock.h"
#include "sim/EchoDevice.h"
#include "sim/SimulatedBus.h"
#include "sim/Vxi11Server.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const char kQuery[] = "*IDN?";

struct ServedGateway
{
    VirtualClock clock;
    SimulatedBus bus{clock};
    Vxi11Server server{bus};
    std::atomic<bool> running{true};
    std::thread thread;
    QString error;

    ServedGateway()
    {
        bus.attach(1, std::make_shared<EchoDevice>("TEKTRONIX,TDS 420A,0,CF:91.1CT FV:v1.0.2e"));
        if (!server.listen(QString(), &error))
            return;
        thread = std::thread([this] { server.serve([this] { return running.load(); }); });
    }
    ~ServedGateway()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    bool up() const { return thread.joinable(); }
};

void BM_QueryThroughLoopbackGateway(benchmark::State &state)
{
    ServedGateway gateway;
    if (!gateway.up()) {
        state.SkipWithError(("the gateway could not be served: " + gateway.error).toStdString().c_str());
        return;
    }
    Vxi11Driver::Target target;
    target.host = QStringLiteral("127.0.0.1");
    Vxi11Driver driver(target);
    const int ud = driver.ibdev(0, 1, 0, Gpib::T3s, 1, 0);
    char buffer[512];
    const long before = driver.roundTrips();
    long queries = 0;
    for (auto _ : state) {
        driver.ibwrt(ud, kQuery, sizeof kQuery - 1);
        if (!(driver.ibrd(ud, buffer, sizeof buffer) & Gpib::END)) {
            state.SkipWithError("the query got no complete reply");
            break;
        }
        ++queries;
    }
    if (queries > 1)
        state.counters["round_trips_per_query"] = static_cast<double>(driver.roundTrips() - before - 1) / queries;
}
BENCHMARK(BM_QueryThroughLoopbackGateway)->UseRealTime();

// PyVISA opening TCPIP0::127.0.0.1::gpib0,1::INSTR and querying in a loop; the time per query is its own
// measure (the interpreter's start and the open are left out).
void BM_PyVisaQueryThroughLoopbackGateway(benchmark::State &state)
{
    ServedGateway gateway;
    if (!gateway.up()) {
        state.SkipWithError(("the gateway could not be served: " + gateway.error).toStdString().c_str());
        return;
    }
    constexpr int kQueries = 500;
    const QString script = QStringLiteral(R"(
import time, pyvisa
rm = pyvisa.ResourceManager('@py')
scope = rm.open_resource('TCPIP0::127.0.0.1::gpib0,1::INSTR')
scope.query('*IDN?')
start = time.perf_counter()
for i in range(%1):
    scope.query('*IDN?')
print((time.perf_counter() - start) / %1)
scope.close()
)")
                               .arg(kQueries);
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            state.SkipWithError("PyVISA with pyvisa-py did not run (python3-pyvisa, python3-pyvisa-py)");
            break;
        }
        bool ok = false;
        const double seconds = QString::fromUtf8(python.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (!ok) {
            state.SkipWithError("PyVISA printed no time");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_PyVisaQueryThroughLoopbackGateway)->UseManualTime()->Iterations(3);

} // namespace
