#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Only regular files are opened by name: a FIFO blocks the opening (or the first read) for ever, a
// device such as /dev/zero never ends, and a folder or a dangling link is no file at all. Every place
// that reads or writes a file by name asks here first and gives its own usual file error otherwise.

// True when path is a regular file, through any links.
bool IsRegularFile(const QString &path);
// True when path may be written: a regular file, or nothing at all (not even a dangling link) so that
// it is created.
bool IsRegularOrMissing(const QString &path);
// The whole content of a regular file of at most maxBytes; nothing for anything else, a larger file or
// a read error. The file is opened without waiting, so a FIFO put in its place meanwhile cannot block.
std::optional<QByteArray> ReadRegularFile(const QString &path, qint64 maxBytes);
