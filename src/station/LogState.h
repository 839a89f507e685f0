#pragma once

#include <QFile>
#include <QString>

#include <memory>

// The open verification log.
struct LogState
{
    QString LogName;      // base name, without folder and extension
    QString LogSerial;
    QString LogOperator;
    QString LogComments;
    bool LogActive = false;
    // The ".log" file, open for writing while LogActive.
    std::unique_ptr<QFile> file;
    // A failed write is reported once per open log, not once per line.
    bool writeErrorShown = false;
};
