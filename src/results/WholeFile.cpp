/*
 * Writes a file so that its name shows either the old content or the complete new one, and reads
 * files back under a size limit. The writer fills a hidden temporary file in the target's own
 * folder, syncs it, renames it over the target and then syncs the folder; a failure before the
 * rename removes the temporary file. Both directions first check what kind of file the path names,
 * and report failure through the caller's error text, whose pointer must not be null.
 */
#include "results/WholeFile.h"

#include "core/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

QString SystemErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

bool WriteAllBytes(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno, so one is given here; the caller would otherwise
        // report a stale cause.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        // A short write is carried on: if 4 of 10 bytes went out, the next turn offers the
        // remaining 6.
        data += n;
        left -= n;
    }
    return true;
}

void SyncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // A link to nothing counts as no regular file: writing through it would create its target elsewhere.
    if (!IsRegularOrMissing(path)) {
        *error = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    const QFileInfo info(path);
    const QString temporary = info.dir().filePath(QStringLiteral(".%1.%2.part")
                                                      .arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(path, SystemErrorText(errno));
        return false;
    }
    // The data is synced before the rename, so that after a crash the name does not stand for
    // content that never reached the disk.
    bool written = WriteAllBytes(fd, bytes) && ::fsync(fd) == 0;
    // Kept before close and unlink, which may overwrite errno; it has a meaning only when written
    // is false.
    int cause = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (written && ::rename(temporaryName.constData(), QFile::encodeName(path).constData()) == 0) {
        SyncFolder(info.absolutePath());
        return true;
    }
    if (written)
        cause = errno;
    ::unlink(temporaryName.constData());
    *error = QStringLiteral("%1: %2").arg(path, SystemErrorText(cause));
    return false;
}

std::optional<QByteArray> ReadBoundedFile(const QString &path, qint64 maxBytes, QString *error)
{
    if (!IsRegularFile(path)) {
        *error = QStringLiteral("%1 is not a regular file").arg(path);
        return std::nullopt;
    }
    // This check gives the clearer message; the read gets the same bound, as the file may grow in
    // between.
    if (QFileInfo(path).size() > maxBytes) {
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = ReadRegularFile(path, maxBytes);
    if (!bytes)
        *error = QStringLiteral("%1 could not be read whole").arg(path);
    return bytes;
}
