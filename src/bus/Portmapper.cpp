/*
 * Finds the TCP port of an RPC program by connecting to the host's portmapper, wrapping that
 * connection as an RPC client and making one GETPORT call. The descriptor passes from the link to
 * RpcClientOn, which closes it on failure or leaves it to the client, so clnt_destroy is the only
 * clean-up the lookup needs.
 */
#include "bus/Portmapper.h"

#include "bus/AdapterLink.h"

#include <rpc/rpc.h>
// After rpc.h, which it needs.
#include <rpc/pmap_prot.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

timeval timevalOf(double seconds)
{
    // Splits whole seconds from the fraction: 2.5 becomes 2 s and 500000 us.
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
    return tv;
}

} // namespace

CLIENT *RpcClientOn(int fd, unsigned long program, unsigned long version, double sendSeconds)
{
    if (fd < 0)
        return nullptr;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0) {
        ::close(fd);
        return nullptr;
    }
    const timeval sendBound = timevalOf(sendSeconds);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendBound, sizeof sendBound);
    // clnt_vc_create wants the peer's address even for a connected descriptor, hence getpeername
    // above.
    netbuf address{length, length, &peer};
    CLIENT *client = clnt_vc_create(fd, &address, program, version, 0, 0);
    if (!client) {
        ::close(fd);
        return nullptr;
    }
    // By default the library leaves open a descriptor it did not create; without this,
    // clnt_destroy would leak it.
    clnt_control(client, CLSET_FD_CLOSE, nullptr);
    return client;
}

std::optional<unsigned> PortmapperLookup(const QString &host, unsigned long program, unsigned long version,
                                         double seconds, QString *error, bool *unreachable)
{
    if (unreachable)
        *unreachable = false;
    AdapterLink link;
    QString reason;
    if (!link.connectTcp(host, PMAPPORT, seconds, &reason)) {
        if (unreachable)
            *unreachable = true;
        *error = QStringLiteral("no portmapper answers on its port %1 (%2)").arg(PMAPPORT).arg(reason);
        return std::nullopt;
    }
    CLIENT *portmapper = RpcClientOn(link.release(), PMAPPROG, PMAPVERS, seconds);
    if (!portmapper) {
        *error = QStringLiteral("the RPC library refused the connection to its portmapper");
        return std::nullopt;
    }
    pmap query{program, version, IPPROTO_TCP, 0};
    u_long port = 0;
    // The call gets the full time again, whatever the connection has used.
    timeval bound = timevalOf(seconds);
    const clnt_stat status = clnt_call(portmapper, PMAPPROC_GETPORT, reinterpret_cast<xdrproc_t>(xdr_pmap),
                                       reinterpret_cast<caddr_t>(&query), reinterpret_cast<xdrproc_t>(xdr_u_long),
                                       reinterpret_cast<caddr_t>(&port), bound);
    clnt_destroy(portmapper);
    if (status == RPC_TIMEDOUT) {
        *error = QStringLiteral("its portmapper did not answer within %1 s").arg(seconds);
        return std::nullopt;
    }
    if (status != RPC_SUCCESS) {
        *error = QStringLiteral("its portmapper failed (%1)").arg(QString::fromLocal8Bit(clnt_sperrno(status)).trimmed());
        return std::nullopt;
    }
    // A number beyond 16 bits counts as no port: 70000 gives 0.
    return port <= 65535 ? static_cast<unsigned>(port) : 0U;
}
