#include "core/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // A buffer as large as the file, not as the bound: a log of a few hundred bytes read with a bound of
    // 32 MB would otherwise take (and, under a sanitizer, clear) 32 MB. A file that grew since fstat is
    // read on up to the bound, as before.
    QByteArray content = file.read(std::min<qint64>(info.st_size, maxBytes) + 1);
    if (content.size() > info.st_size && content.size() <= maxBytes)
        content += file.read(maxBytes + 1 - content.size());
    if (file.error() != QFileDevice::NoError || content.size() > maxBytes)
        return std::nullopt;
    return content;
}
