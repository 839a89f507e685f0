#pragma once

#include <QString>
#include <QUrl>

// Bounds of one download: it ends after timeoutMs whether or not the server answers, refuses a file
// above maxBytes, and follows at most maxRedirects redirections (never from https to http).
struct DownloadLimits
{
    int timeoutMs = 10000;
    qint64 maxBytes = 64 * 1024;
    int maxRedirects = 3;
};

// Downloads url to path. The window keeps running while it waits. True when the server sent the whole
// file; it is written in one piece or not at all, so a download that fails half-way leaves no file.
bool DownloadToFile(const QUrl &url, const QString &path, const DownloadLimits &limits);
