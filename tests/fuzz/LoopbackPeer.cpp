#include "LoopbackPeer.h"

#include "FuzzSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kAcceptWaitMs = 1000;

// A hang-up or socket error also makes poll return a positive value; the recv that follows then
// yields 0 or less, which read reports as false.
bool readable(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0;
}

} // namespace

bool LoopbackPeer::Connection::read(QByteArray *into, std::chrono::milliseconds wait)
{
    if (!readable(m_fd, static_cast<int>(wait.count())))
        return false;
    char buffer[4096];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    into->append(buffer, n);
    return true;
}

bool LoopbackPeer::Connection::write(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error return, where SIGPIPE would otherwise end the process.
        const ssize_t n = ::send(m_fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

void LoopbackPeer::Connection::hangUp()
{
    ::shutdown(m_fd, SHUT_WR);
}

LoopbackPeer::LoopbackPeer(quint16 port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A fixed port is taken again by the next run at once.
    const int reuse = 1;
    if (port != 0)
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 4) != 0 || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        Fuzz::fail("cannot listen on loopback");
    m_port = ntohs(address.sin_port);
}

LoopbackPeer::~LoopbackPeer()
{
    // The thread may still be waiting on the listening socket, so it is joined before the socket
    // is closed.
    finish();
    ::close(m_listenFd);
}

void LoopbackPeer::start(Script script)
{
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([this, script = std::move(script)] { serve(script); });
}

void LoopbackPeer::stopListening()
{
    // A listening socket shut down refuses connections and wakes a wait for one; its descriptor stays
    // valid (and is closed once) until the peer goes.
    ::shutdown(m_listenFd, SHUT_RDWR);
}

void LoopbackPeer::finish()
{
    stopListening();
    if (m_thread.joinable())
        m_thread.join();
}

void LoopbackPeer::serve(const Script &script)
{
    if (!readable(m_listenFd, kAcceptWaitMs))
        return;
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    // One connection a run: a client that connects again is refused at once instead of waiting out
    // its connect time-out in the backlog.
    stopListening();
    if (fd < 0)
        return;
    Connection connection(fd);
    script(connection);
    connection.hangUp();
    // Drain until the other side closes (bounded), then reset: no connection lingers in TIME_WAIT,
    // so millions of runs do not use up the loopback's ports.
    QByteArray drained;
    for (int i = 0; i < 100 && connection.read(&drained, std::chrono::milliseconds(10)); ++i)
        drained.clear();
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}
