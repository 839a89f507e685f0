#pragma once

// A scripted Prologix-style adapter for the driver's tests: it runs on its own thread, on a loopback
// TCP port or on a given descriptor (one side of a pseudo-terminal), splits what it receives into
// lines as the adapter does (an ESC takes the next byte as data) and answers each line as its script says.

#include <QByteArray>
#include <QList>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

struct FakeAnswer
{
    QByteArray bytes;
    int delayMs = 0;     // before the answer goes out
    bool close = false;  // hang up after the answer
    bool stream = false; // after the answer, send bytes without a line end for as long as it runs
};

class FakeAdapter
{
public:
    using Script = std::function<FakeAnswer(const QByteArray &line)>;
    static constexpr const char *kVersion = "Prologix GPIB-ETHERNET version 1.6.6.0";

    // Listens on a loopback port.
    explicit FakeAdapter(Script script)
        : m_script(std::move(script))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listen, 2);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(-1); });
    }

    // Serves an open descriptor (it is closed when the adapter goes).
    FakeAdapter(int fd, Script script)
        : m_script(std::move(script))
    {
        m_thread = std::thread([this, fd] { run(fd); });
    }

    ~FakeAdapter()
    {
        m_stop = true;
        m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }

    quint16 port() const { return m_port; }

    QByteArray received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

    // The lines received so far, as the adapter split them (escapes still in them).
    QList<QByteArray> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    int count(const QByteArray &line) const { return static_cast<int>(lines().count(line)); }

    // The answers of a well-behaved adapter to its version query; everything else unanswered.
    static FakeAnswer standard(const QByteArray &line)
    {
        if (line == "++ver")
            return {QByteArray(kVersion) + "\r\n"};
        return {};
    }

private:
    bool waitReadable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }

    // A peer that pours out bytes: what it is sent is still taken in, so it never blocks the other side.
    void pour(int fd)
    {
        const QByteArray chunk(4096, 'x');
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        while (!m_stop) {
            pollfd p{fd, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            if (p.revents & POLLIN) {
                char buffer[4096];
                if (::read(fd, buffer, sizeof buffer) <= 0)
                    return;
            }
            if (p.revents & POLLOUT) {
                ssize_t w = ::send(fd, chunk.constData(), static_cast<size_t>(chunk.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (w < 0 && errno == ENOTSOCK)
                    w = ::write(fd, chunk.constData(), static_cast<size_t>(chunk.size()));
                if (w < 0 && errno != EAGAIN && errno != EINTR)
                    return;
            }
        }
    }

    void run(int fd)
    {
        while (fd < 0 && !m_stop) {
            if (waitReadable(m_listen))
                fd = ::accept(m_listen, nullptr, nullptr);
        }
        QByteArray line;
        bool escape = false;
        while (!m_stop && fd >= 0) {
            if (!waitReadable(fd))
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.append(buffer, n);
            }
            bool hangUp = false;
            for (ssize_t i = 0; i < n && !hangUp; ++i) {
                const char c = buffer[i];
                if (!escape && c == '\n') {
                    hangUp = answer(fd, line);
                    line.clear();
                    continue;
                }
                escape = !escape && c == 27;
                line.append(c);
            }
            if (m_pouring)
                pour(fd);
            if (hangUp || m_pouring) {
                ::close(fd);
                fd = -1;
            }
        }
        if (fd >= 0)
            ::close(fd);
    }

    // True when the script hung up.
    bool answer(int fd, const QByteArray &line)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.append(line);
        }
        const FakeAnswer a = m_script(line);
        m_pouring = m_pouring || a.stream;
        if (a.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
        qsizetype done = 0;
        while (done < a.bytes.size()) {
            const char *from = a.bytes.constData() + done;
            const auto size = static_cast<size_t>(a.bytes.size() - done);
            ssize_t w = ::send(fd, from, size, MSG_NOSIGNAL);
            if (w < 0 && errno == ENOTSOCK)
                w = ::write(fd, from, size);
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (w <= 0) {
                pollfd p{fd, POLLOUT, 0};
                if (m_stop || ::poll(&p, 1, 100) < 0)
                    break;
                continue;
            }
            done += w;
        }
        return a.close;
    }

    Script m_script;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    bool m_pouring = false;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_received;
    QList<QByteArray> m_lines;
};
