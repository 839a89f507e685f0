/*
 * Carries bytes to and from an adapter over one descriptor, either a TCP socket or a serial port.
 * connectTcp, openSerial or adopt fills m_fd, replacing whatever was open, and transfers then work
 * against a deadline, which after can make from seconds. The descriptor is non-blocking, so the
 * waiting happens in waitFor, through poll. A time out leaves the link open, while a lost
 * connection goes through fail, which closes it and keeps the reason; a false result alone does
 * not tell the two apart.
 */
#include "bus/AdapterLink.h"

#include <QByteArray>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Milliseconds left before the deadline, for poll(); 0 once it has passed.
int millisecondsLeft(AdapterLink::Clock::time_point deadline)
{
    // Rounded down to whole milliseconds and capped at a minute: with 90 s left this gives 60000,
    // and waitFor comes round again for the rest.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - AdapterLink::Clock::now());
    if (left.count() <= 0)
        return 0;
    return left.count() > 60000 ? 60000 : static_cast<int>(left.count());
}

// Waits for the descriptor to become ready for events; false on time out.
bool waitFor(int fd, short events, AdapterLink::Clock::time_point deadline, short *revents)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int timeout = millisecondsLeft(deadline);
        const int n = ::poll(&p, 1, timeout);
        // poll also reports POLLERR, POLLHUP and POLLNVAL unasked, so true means that something
        // happened, not that a transfer will succeed. Callers check revents or the result of their
        // next call.
        if (n > 0) {
            *revents = p.revents;
            return true;
        }
        if (n < 0 && errno != EINTR)
            return false;
        // A zero may come from the one-minute cap or the rounding, so the clock decides.
        if (n == 0 && AdapterLink::Clock::now() >= deadline)
            return false;
    }
}

struct BaudRate
{
    int baud;
    speed_t code;
};

constexpr std::array<BaudRate, 12> kBaudRates{{
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {921600, B921600},
}};

} // namespace

AdapterLink::~AdapterLink()
{
    close();
}

AdapterLink::Clock::time_point AdapterLink::after(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void AdapterLink::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int AdapterLink::release()
{
    // The caller owns the descriptor from here; with m_fd at -1 the destructor leaves it alone. It
    // goes out in blocking mode, or as -1 when nothing was open.
    const int fd = std::exchange(m_fd, -1);
    if (fd >= 0) {
        const int flags = ::fcntl(fd, F_GETFL, 0);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

void AdapterLink::fail(const QString &reason)
{
    // The first reason is kept. It outlives close and is cleared when the link is next opened or
    // adopted.
    if (m_closedReason.isEmpty())
        m_closedReason = reason;
    close();
}

// Takes ownership of fd and closes the one held before. Without non-blocking mode, a send or read
// could wait past its deadline.
void AdapterLink::adopt(int fd)
{
    close();
    m_fd = fd;
    m_closedReason.clear();
    const int flags = ::fcntl(m_fd, F_GETFL, 0);
    ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
}

bool AdapterLink::connectTcp(const QString &host, quint16 port, double timeoutSeconds, QString *error)
{
    close();
    m_closedReason.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray name = host.toLocal8Bit();
    const QByteArray service = QByteArray::number(port);
    const int resolved = ::getaddrinfo(name.constData(), service.constData(), &hints, &found);
    if (resolved != 0) {
        *error = QStringLiteral("the host name could not be resolved (%1)").arg(QString::fromLocal8Bit(gai_strerror(resolved)));
        return false;
    }
    // One deadline covers all the addresses together, not each in turn. The name lookup above is
    // outside it.
    const Clock::time_point deadline = after(timeoutSeconds);
    QString reason = QStringLiteral("no address to connect to");
    for (addrinfo *a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            reason = systemError(errno);
            continue;
        }
        int result = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (result < 0 && errno == EINPROGRESS) {
            short revents = 0;
            if (waitFor(fd, POLLOUT, deadline, &revents)) {
                // Writable only means that the attempt is over. SO_ERROR holds its outcome, which
                // goes into errno so that the failure is reported below like any other.
                int soError = 0;
                socklen_t length = sizeof soError;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
                result = soError == 0 ? 0 : -1;
                errno = soError;
            } else {
                errno = ETIMEDOUT;
            }
        }
        if (result == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            m_fd = fd;
            break;
        }
        reason = systemError(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_fd < 0)
        *error = reason;
    return m_fd >= 0;
}

bool AdapterLink::openSerial(const QString &path, int baud, QString *error)
{
    close();
    m_closedReason.clear();
    const BaudRate *rate = nullptr;
    for (const BaudRate &r : kBaudRates)
        if (r.baud == baud)
            rate = &r;
    if (!rate) {
        *error = QStringLiteral("%1 baud is not a rate the serial port offers").arg(baud);
        return false;
    }
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = systemError(errno);
        return false;
    }
    termios tty{};
    if (::tcgetattr(fd, &tty) != 0) {
        *error = QStringLiteral("not a serial device (%1)").arg(systemError(errno));
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tty);
    // CLOCAL ignores the modem control lines and CREAD turns the receiver on. Hardware flow
    // control and the second stop bit are switched off.
    tty.c_cflag |= CLOCAL | CREAD;
    tty.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB);
    ::cfsetispeed(&tty, rate->code);
    ::cfsetospeed(&tty, rate->code);
    // Reads return at once with what is there; the waiting is left to poll.
    tty.c_cc[VMIN] = 0;
    tty.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tty) != 0) {
        *error = QStringLiteral("the serial settings were refused (%1)").arg(systemError(errno));
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    m_fd = fd;
    return true;
}

// After a time out part of the bytes may already be sent, so repeating the whole call would send
// that part twice.
bool AdapterLink::writeAll(const QByteArray &bytes, Clock::time_point deadline)
{
    qsizetype done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer show up as EPIPE instead of a SIGPIPE, which by default
        // ends the process. A serial port answers ENOTSOCK and takes the branch below.
        const ssize_t n = ::send(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            // A serial device: plain write.
            const ssize_t w = ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (w > 0) {
                done += w;
                continue;
            }
            if (w < 0 && errno != EAGAIN && errno != EINTR) {
                fail(systemError(errno));
                return false;
            }
        } else if (n > 0) {
            done += n;
            continue;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            fail(systemError(errno));
            return false;
        }
        short revents = 0;
        if (!waitFor(m_fd, POLLOUT, deadline, &revents))
            return false;
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
            fail(QStringLiteral("the connection was closed"));
            return false;
        }
    }
    return m_fd >= 0;
}

bool AdapterLink::readSome(QByteArray *into, Clock::time_point deadline, qsizetype maxBytes)
{
    // Past the deadline nothing more is taken, however much is waiting: a peer that streams
    // without end must not hold the reader.
    if (m_fd < 0 || maxBytes <= 0 || Clock::now() >= deadline)
        return false;
    short revents = 0;
    if (!waitFor(m_fd, POLLIN, deadline, &revents))
        return false;
    if (revents & POLLNVAL) {
        fail(QStringLiteral("the connection was closed"));
        return false;
    }
    // Grown for the read, then cut to what arrived: 10 bytes held, 256 allowed and 20 read give
    // 266, then 30. Earlier content stays.
    const qsizetype old = into->size();
    into->resize(old + maxBytes);
    const ssize_t n = ::read(m_fd, into->data() + old, static_cast<size_t>(maxBytes));
    into->resize(old + (n > 0 ? n : 0));
    if (n > 0) {
        acknowledgeAtOnce();
        return true;
    }
    // Zero bytes mean the end of the stream. EAGAIN and EINTR leave the link open for another try.
    if (n == 0 || (errno != EAGAIN && errno != EINTR))
        fail(n == 0 ? QStringLiteral("the adapter closed the connection") : systemError(errno));
    return false;
}

bool AdapterLink::hasPending()
{
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Looks without reading, so waiting bytes stay readable. POLLRDHUP also catches a peer that closed
// only its sending half, and a link that is not open counts as gone.
bool AdapterLink::peerGone()
{
    if (m_fd < 0)
        return true;
    pollfd p{m_fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// Stops small writes from being held back to be gathered, and sets m_quickAck so that readSome
// renews the request for immediate acknowledgement.
void AdapterLink::answerPromptly()
{
    if (m_fd < 0)
        return;
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_quickAck = true;
    acknowledgeAtOnce();
}

void AdapterLink::acknowledgeAtOnce()
{
#ifdef TCP_QUICKACK
    // Linux leaves quick-acknowledgement mode on its own; it is asked for again after every read.
    if (m_quickAck) {
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    }
#endif
}
