#include "results/WholeFile.h"

#include "core/RegularFile.h"

#include <QFileInfo>
#include <QSaveFile>

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // A link to nothing counts as no regular file: writing through it would create its target elsewhere.
    if (!IsRegularOrMissing(path)) {
        *error = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

std::optional<QByteArray> ReadBoundedFile(const QString &path, qint64 maxBytes, QString *error)
{
    if (!IsRegularFile(path)) {
        *error = QStringLiteral("%1 is not a regular file").arg(path);
        return std::nullopt;
    }
    if (QFileInfo(path).size() > maxBytes) {
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = ReadRegularFile(path, maxBytes);
    if (!bytes)
        *error = QStringLiteral("%1 could not be read whole").arg(path);
    return bytes;
}
