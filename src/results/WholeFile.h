#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files of the results written whole or not at all (through a temporary name), and read back with a
// bound, from regular files only.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error);
std::optional<QByteArray> ReadBoundedFile(const QString &path, qint64 maxBytes, QString *error);

// The operating system's own words for an error number ("No space left on device").
QString SystemErrorText(int error);
// All of bytes written to an open file (a write cut short by a signal goes on); false with errno set.
bool WriteAllBytes(int fd, const QByteArray &bytes);
// A folder's entries (a file just created or renamed in it) made durable.
void SyncFolder(const QString &folder);
