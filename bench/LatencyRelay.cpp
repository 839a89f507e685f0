/*
 * Accepts TCP clients on loopback, opens a Unix-socket connection for each, and passes bytes both
 * ways after holding every chunk for the fixed delay. The constructor sets up the listener and
 * starts one thread, which runs a poll loop: accept, read into a queue with due times, sleep out
 * the last stretch, send, drop finished pairs. The connections live in that thread alone, so they
 * need no lock. The destructor wakes the thread through a pipe and joins it before closing the
 * descriptors it polls.
 */
#include "LatencyRelay.h"

#include <QByteArray>

#include <deque>
#include <list>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The most one read takes; a larger burst is split over several rounds, each chunk with its own
// due time.
constexpr size_t kChunkBytes = 64 * 1024;

struct Held
{
    Clock::time_point due;
    QByteArray bytes;
};

// One direction of one connection: what was read, held until it is due.
struct Direction
{
    int from = -1;
    int to = -1;
    std::deque<Held> held;
    // Set when a read returns end of stream or an error. The direction is then no longer polled,
    // but what it holds is still sent.
    bool closed = false;
};

// Both directions use the same two sockets with the roles swapped, so closing each direction's
// from closes both sockets once.
struct Pair
{
    Direction up;
    Direction down;
};

int connectUnix(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // The name must leave room for the terminating zero that the zeroed address supplies: with
    // Linux's 108-byte sun_path, 107 bytes is the longest accepted.
    if (fd < 0 || static_cast<size_t>(name.size()) >= sizeof(address.sun_path))
        return -1;
    std::copy(name.begin(), name.end(), address.sun_path);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends what is due; false when the receiving side is gone.
bool sendDue(Direction &d, Clock::time_point now)
{
    // The delay is constant and the clock steady, so the queue is in due order and the front
    // decides. With a 1 ms delay, chunks read at 0 and 0.4 ms are due at 1.0 and 1.4 ms; at 1.1 ms
    // just the first goes.
    while (!d.held.empty() && d.held.front().due <= now) {
        const QByteArray &bytes = d.held.front().bytes;
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            // A send may take part of the chunk, hence the loop. MSG_NOSIGNAL turns a vanished
            // receiver into an error return instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(d.to, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        d.held.pop_front();
    }
    return true;
}

} // namespace

LatencyRelay::LatencyRelay(const QString &unixSocket, std::chrono::microseconds delay)
    : m_unixSocket(unixSocket)
    , m_delay(delay)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The zeroed port lets the kernel pick a free one, which getsockname reads back. If a step
    // fails, the port stays 0 and no thread starts.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&LatencyRelay::serve, this);
}

LatencyRelay::~LatencyRelay()
{
    if (m_wake[1] >= 0 && ::write(m_wake[1], "x", 1) < 0) {
        // The relay's thread then ends at its next poll.
    }
    // Joined before the descriptors are closed, since the thread still polls them until it ends.
    if (m_thread.joinable())
        m_thread.join();
    for (const int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void LatencyRelay::serve()
{
    std::list<Pair> pairs;
    for (;;) {
        // Slots 0 and 1 are fixed, so readers[i] belongs to fds[i + 2]. The pointers in readers
        // stay valid when a pair is added because a std::list does not move its elements.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        std::vector<Direction *> readers;
        auto next = Clock::time_point::max();
        for (Pair &pair : pairs)
            for (Direction *d : {&pair.up, &pair.down}) {
                if (!d->closed) {
                    fds.push_back({d->from, POLLIN, 0});
                    readers.push_back(d);
                }
                if (!d->held.empty())
                    next = std::min(next, d->held.front().due);
            }
        const auto now = Clock::now();
        // Rounded up here and shortened by one in the poll: a chunk due in 2.3 ms gives 3, polls
        // for 2, and leaves about 0.3 ms to sleep. An overdue chunk gives 0.
        const int timeout = next == Clock::time_point::max()
                                ? 1000
                                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, Clock::duration::zero())).count());
        // Poll's milliseconds are too coarse for a 1 ms delay: the last stretch is slept exactly.
        if (::poll(fds.data(), fds.size(), timeout > 1 ? timeout - 1 : 0) < 0)
            return;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectUnix(m_unixSocket) : -1;
            if (server >= 0) {
                // Nagle's algorithm would hold back small writes and add a delay of its own to the
                // one being simulated.
                const int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                pairs.push_back({{client, server, {}, false}, {server, client, {}, false}});
            } else if (client >= 0) {
                ::close(client);
            }
        }
        for (size_t i = 0; i < readers.size(); ++i) {
            // Poll reports hang-ups and errors unasked; the read that follows then marks the
            // direction closed.
            if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            QByteArray bytes(static_cast<qsizetype>(kChunkBytes), Qt::Uninitialized);
            const ssize_t n = ::recv(readers[i]->from, bytes.data(), kChunkBytes, 0);
            if (n <= 0) {
                readers[i]->closed = true;
                continue;
            }
            bytes.truncate(n);
            readers[i]->held.push_back({Clock::now() + m_delay, bytes});
        }
        // Worked out again because the reads above may have queued the first chunk there is.
        auto earliest = Clock::time_point::max();
        for (const Pair &pair : pairs)
            for (const Direction *d : {&pair.up, &pair.down})
                if (!d->held.empty())
                    earliest = std::min(earliest, d->held.front().due);
        if (earliest - Clock::now() <= std::chrono::milliseconds(1))
            std::this_thread::sleep_until(earliest);
        for (auto pair = pairs.begin(); pair != pairs.end();) {
            const auto at = Clock::now();
            const bool ok = sendDue(pair->up, at) && sendDue(pair->down, at);
            // A pair ends once either direction is closed and drained, so bytes read before the
            // end of stream are delivered first.
            const bool done = (pair->up.closed && pair->up.held.empty()) || (pair->down.closed && pair->down.held.empty());
            if (!ok || done) {
                ::close(pair->up.from);
                ::close(pair->down.from);
                pair = pairs.erase(pair);
            } else {
                ++pair;
            }
        }
    }
    for (Pair &pair : pairs) {
        ::close(pair.up.from);
        ::close(pair.down.from);
    }
}
