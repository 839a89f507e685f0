#include "app/RecordWiring.h"

#include "app/CommandLine.h"
#include "app/StopSignals.h"
#include "station/EndProgram.h"
#include "results/RunResults.h"
#include "station/Station.h"
#include "results/ResultSpool.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <stdio.h>
#include <thread>

#include <unistd.h>

namespace {

// A signal ends the program within this time: the run's own end where it answers, else the record as
// it last stood goes to the spool and the process ends.
constexpr auto kStopBound = std::chrono::milliseconds(1500);

// Said without the standard streams' locks: the thread that holds one may never let it go (a getc
// waiting for a line holds standard input's).
void say(const QString &text)
{
    const QByteArray line = text.toLocal8Bit() + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), static_cast<size_t>(line.size()));
}

// What the other thread printed is written out, where the stream is free.
void flushIfFree(FILE *stream)
{
    if (::ftrylockfile(stream) != 0)
        return;
    ::fflush_unlocked(stream);
    ::funlockfile(stream);
}

// The run's own end is awaited until the bound; a console waiting for a typed line has none to reach.
void awaitRunEnd(const Station &station)
{
    const auto deadline = std::chrono::steady_clock::now() + kStopBound;
    while (std::chrono::steady_clock::now() < deadline && !station.inputAwaited.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void installStop(Station &station)
{
    const DatabaseTarget target = ResultsDatabaseTarget();
    const bool spooled = !target.valid() || target.kind != DatabaseTarget::Kind::None;
    StopSignals::install([&station, spooled, folder = ResultsSpoolFolder()](int signal) {
        station.stopRequested = signal;
        if (station.courier)
            station.courier->interrupt();
        // The window's event loop ends the run between two of its events; the console's bus calls and pauses
        // look for the request themselves.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [&station] { StopWhenAsked(station); }, Qt::QueuedConnection);
        awaitRunEnd(station);
        // The run did not end in time (a read that blocks, a question waiting for its answer).
        bool kept = false;
        const RunRecord record = station.results.snapshot(&kept);
        QString error;
        int status = 128 + signal;
        if (spooled && !kept && record.verified() && !ResultSpool(folder).keep(record, &error)) {
            say(QStringLiteral("The result record could not be kept: ") + error);
            status = kRecordNotKeptStatus;
        }
        flushIfFree(stdout);
        flushIfFree(stderr);
        ::_exit(status);
    });
}

} // namespace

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

RecordDestinations InstallRunRecord(Station &station, const CommandLine &line, const std::function<void(const QString &)> &note)
{
    const RecordDestinations destinations{line.recordFile, line.junitFile, note};
    JournalRuns(station, destinations);
    SendSpooledRecords(station, destinations);
    station.beforeEnd = [&station, destinations] { DeliverRunRecord(station, destinations); };
    installStop(station);
    return destinations;
}
