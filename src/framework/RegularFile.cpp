/*
 * Tells regular files from missing ones and from everything else, and reads a regular file up to a
 * size limit. ReadRegularFile checks the path first and the open descriptor again, because the
 * path may name something else by the time it is opened.
 */
#include "framework/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

enum class Kind
{
    Regular,
    Missing,
    Other,
};

Kind kindOf(const QString &path)
{
    if (path.isEmpty())
        return Kind::Other;
    const QByteArray name = QFile::encodeName(path);
    struct stat info{};
    // stat follows links, so a link to a regular file counts as regular.
    if (::stat(name.constData(), &info) == 0)
        return S_ISREG(info.st_mode) ? Kind::Regular : Kind::Other;
    // A link to nothing would create its target somewhere else: it is not missing.
    if (errno == ENOENT && ::lstat(name.constData(), &info) != 0)
        return Kind::Missing;
    return Kind::Other;
}

} // namespace

bool IsRegularFile(const QString &path)
{
    return kindOf(path) == Kind::Regular;
}

bool IsRegularOrMissing(const QString &path)
{
    return kindOf(path) != Kind::Other;
}

std::optional<QByteArray> ReadRegularFile(const QString &path, qint64 maxBytes)
{
    if (!IsRegularFile(path))
        return std::nullopt;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer before fstat could turn it
    // away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    // The QFile closes the descriptor only once this open succeeds; until then each failing path
    // closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // The extra byte reveals a file that grew after fstat: with a limit of 100, reading 101 bytes
    // gives nullopt instead of a cut-off content.
    QByteArray content = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || content.size() > maxBytes)
        return std::nullopt;
    return content;
}
