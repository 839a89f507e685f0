// The served VXI-11 gateway (--serve vxi11) reading its clients: the input is what a client sends on
// the core channel (ONC RPC records, in the pieces the byte 0x1E separates), read by the RPC library
// within the gateway's bound on a record and handed to the full simulated bench. The gateway listens
// on loopback without rpcbind (the machine's is never told), and lives as long as the process: ending
// it would unregister the program from rpcbind.
#include "FuzzSupport.h"

#include "core/VirtualClock.h"
#include "program/ScriptedOperator.h"
#include "sim/BenchProfile.h"
#include "sim/SimBench.h"
#include "sim/SimTechnician.h"
#include "sim/SimulatedBus.h"
#include "sim/Vxi11Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kMostPieces = 64;
// The gateway answers at once; a client whose call it still waits for after this is cut off.
constexpr auto kMostServing = std::chrono::milliseconds(500);

struct Gateway
{
    VirtualClock clock;
    SimulatedBus bus{clock};
    std::unique_ptr<SimBench> bench;
    std::unique_ptr<SimTechnician> technician;
    std::unique_ptr<Vxi11Server> server;
};

Gateway &gateway()
{
    static Gateway *const g = [] {
        auto *made = new Gateway;
        const std::optional<BenchProfile> profile = BenchProfile::builtIn(QStringLiteral("auto"));
        if (!profile)
            Fuzz::fail("no built-in profile \"auto\"");
        made->bench = std::make_unique<SimBench>(made->bus, *profile, false);
        made->technician = std::make_unique<SimTechnician>(std::make_unique<ScriptedOperator>(), *made->bench);
        made->server = std::make_unique<Vxi11Server>(made->bus, made->bench.get(), made->technician.get());
        QString error;
        if (!made->server->listenUnregistered(QStringLiteral("127.0.0.1"), &error))
            Fuzz::fail("the gateway does not listen");
        return made;
    }();
    return *g;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS))
        Fuzz::fail("cannot reach the gateway");
    return fd;
}

// What the client still has to send, sent as far as the socket takes it; the gateway's answers read
// and dropped. False once the gateway has closed the connection.
bool exchange(int fd, QList<QByteArray> &pieces, bool &sentAll)
{
    while (!pieces.isEmpty()) {
        QByteArray &piece = pieces.front();
        const ssize_t n = ::send(fd, piece.constData(), static_cast<size_t>(piece.size()), MSG_NOSIGNAL);
        if (n < 0)
            break;
        piece.remove(0, n);
        if (!piece.isEmpty())
            break;
        pieces.removeFirst();
    }
    if (pieces.isEmpty() && !sentAll) {
        ::shutdown(fd, SHUT_WR);
        sentAll = true;
    }
    char answer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, answer, sizeof answer, 0);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Gateway &g = gateway();
    QList<QByteArray> pieces = Fuzz::parts(Fuzz::bytes(data, size), kMostPieces);
    const int fd = connectTo(g.server->port());
    bool sentAll = false;
    const auto until = std::chrono::steady_clock::now() + kMostServing;
    g.server->serve([&] { return exchange(fd, pieces, sentAll) && std::chrono::steady_clock::now() < until; });
    // The gateway finds the connection closed when the next input is served, and frees its links.
    ::close(fd);
    return 0;
}
