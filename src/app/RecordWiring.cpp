#include "app/RecordWiring.h"

#include "app/CommandLine.h"
#include "framework/RunResults.h"
#include "framework/Station.h"

QString BenchText(const CommandLine &line, const QString &gpibLibrary)
{
    switch (line.bench) {
    case CommandLine::Bench::Simulated:
        return QStringLiteral("sim:") + (line.benchArgument.isEmpty() ? QStringLiteral("auto") : line.benchArgument);
    case CommandLine::Bench::Library:
        return QStringLiteral("gpib:") + (line.benchArgument.isEmpty() ? gpibLibrary : line.benchArgument);
    case CommandLine::Bench::Prologix:
        return QStringLiteral("prologix:") + line.benchArgument;
    case CommandLine::Bench::Vxi11:
        return QStringLiteral("vxi11:") + line.benchArgument;
    }
    return {};
}

void InstallRunRecord(Station &station, const CommandLine &line, const std::function<void(const QString &)> &note)
{
    const RecordDestinations destinations{line.recordFile, line.junitFile, note};
    SendSpooledRecords(destinations);
    station.beforeEnd = [&station, destinations] { DeliverRunRecord(station, destinations); };
}
