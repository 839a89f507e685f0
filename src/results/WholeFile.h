#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files of the results written whole or not at all (through a temporary name), and read back with a
// bound, from regular files only.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error);
std::optional<QByteArray> ReadBoundedFile(const QString &path, qint64 maxBytes, QString *error);
