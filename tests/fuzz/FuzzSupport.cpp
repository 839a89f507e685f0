/*
 * Gives the fuzz targets their common ground: a temporary home with Qt's application object, the
 * cutting of an input into parts, scratch files, a private network and the abort that reports a
 * broken rule. One process-wide object holds the home and the application, and both the
 * initializer and the scratch path reach it through the same accessor.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What lives as long as the process: the folders the targets write into and Qt's application object.
struct FuzzProcess
{
    QTemporaryDir home;
    std::unique_ptr<QCoreApplication> app;
};

FuzzProcess &process()
{
    // Built on the first call, whoever makes it. At exit the members go in reverse order, the
    // application before the folder.
    static FuzzProcess p;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzProcess &p = process();
    if (!p.home.isValid())
        Fuzz::fail("no temporary folder");
    // Never the user's real settings or data folders.
    qputenv("XDG_CONFIG_HOME", (p.home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (p.home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    p.app = std::make_unique<QCoreApplication>(*argc, *argv);
    return 0;
}

namespace Fuzz {

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// With count 2, a, separator, b, separator, c gives "a" and "b, separator, c". Empty input still
// gives one empty part, so callers may take the first without checking.
QList<QByteArray> parts(const QByteArray &input, int count)
{
    QList<QByteArray> result;
    qsizetype from = 0;
    while (result.size() < count - 1) {
        const qsizetype at = input.indexOf(kSeparator, from);
        if (at < 0)
            break;
        result.append(input.mid(from, at - from));
        from = at + 1;
    }
    result.append(input.mid(from));
    return result;
}

QString scratchFolder()
{
    // Only the path is made here; a target creates the folder itself before writing.
    return process().home.path() + QStringLiteral("/scratch");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write a scratch file");
}

bool ownNetwork()
{
    // A user namespace as well where the process is not root (allowed only while it has one thread).
    const int flags = ::geteuid() == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET;
    if (::unshare(flags) != 0) {
        std::fprintf(stderr, "fuzz target: no network of its own (%s); the target is skipped\n", std::strerror(errno));
        return false;
    }
    // Opened after unshare, because a socket belongs to the network its process was in when it was
    // created.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    loopback.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    const bool up = fd >= 0 && ::ioctl(fd, SIOCSIFFLAGS, &loopback) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!up)
        std::fprintf(stderr, "fuzz target: the loopback of its own network stays down; the target is skipped\n");
    return up;
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

} // namespace Fuzz
