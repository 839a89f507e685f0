// The round-trip cost of a query through the adapter back end: the program's driver talking over
// a loopback TCP socket to the simulated bench served as a Prologix-style adapter (on a thread of
// this process), against the same query on the simulated bus directly. Both benches run on the
// virtual clock, so the difference is the protocol, the socket and the two ends' work. A plain client
// as a third-party program is one (PyVISA's Prologix session) shows what a query costs it.
#include "bus/GpibConstants.h"
#include "bus/PrologixDriver.h"
#include "core/VirtualClock.h"
#include "sim/EchoDevice.h"
#include "sim/PrologixServer.h"
#include "sim/SimulatedBus.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A client as PyVISA's Prologix session is one: a plain socket with Nagle's algorithm on (no
// TCP_NODELAY), the query and "++read eoi" written as two small writes (or as one), the reply read to
// its line end. The client's stack holds the second write until the first is acknowledged, so this
// costs the server's acknowledgement delay unless the server acknowledges at once.
class PlainClient
{
public:
    explicit PlainClient(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || !send(kSetUp)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~PlainClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PlainClient(const PlainClient &) = delete;
    PlainClient &operator=(const PlainClient &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    bool query(bool twoWrites)
    {
        if (twoWrites ? !(send("*IDN?\n") && send("++read eoi\n")) : !send("*IDN?\n++read eoi\n"))
            return false;
        // The reply ends with its line end; a bounded wait for each piece.
        char buffer[512];
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            if (buffer[n - 1] == '\n')
                return true;
        }
    }

private:
    static constexpr const char *kSetUp = "++mode 1\n++auto 0\n++eos 3\n++eoi 1\n++eot_enable 0\n++addr 1\n";

    bool send(const char *text) const
    {
        const size_t length = std::strlen(text);
        return ::send(m_fd, text, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
    }

    int m_fd = -1;
};

void plainClientQuery(benchmark::State &state, bool twoWrites)
{
    DirectBus served;
    PrologixServer server{served.bus};
    QString error;
    if (!server.listen(QString(), 0, &error)) {
        state.SkipWithError("the served bench could not listen");
        return;
    }
    std::atomic<bool> running{true};
    std::thread thread([&] { server.serve([&] { return running.load(); }); });
    {
        PlainClient client(server.port());
        for (auto _ : state) {
            if (!client.isOpen() || !client.query(twoWrites)) {
                state.SkipWithError("the query got no complete reply");
                break;
            }
        }
    }
    running = false;
    thread.join();
}

void BM_PlainClientQueryOneWrite(benchmark::State &state)
{
    plainClientQuery(state, false);
}
BENCHMARK(BM_PlainClientQueryOneWrite)->UseRealTime();

void BM_PlainClientQueryTwoWrites(benchmark::State &state)
{
    plainClientQuery(state, true);
}
BENCHMARK(BM_PlainClientQueryTwoWrites)->UseRealTime();

} // namespace
