#pragma once

#include "support/StartedBench.h"

#include <QStringList>

// The oscilloscope alone after start-up, its error log preloaded with the entries.
inline StartedBench benchWithLog(const QStringList &entries)
{
    return StartedBench(QStringLiteral("manual"), 0, [&entries](BenchProfile &profile) {
        for (int i = 0; i < entries.size(); ++i)
            profile.set(QStringLiteral("Scope"), QStringLiteral("ErrorLog.%1").arg(i + 1), entries.at(i));
    });
}

// n entries "E1 fault", "E2 fault", ...
inline QStringList faultEntries(int n)
{
    QStringList entries;
    for (int i = 1; i <= n; ++i)
        entries.append(QStringLiteral("E%1 fault").arg(i));
    return entries;
}
