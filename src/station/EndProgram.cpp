#include "station/EndProgram.h"

#include "station/Station.h"

#include <QTextStream>

#include <cstdio>

#include <unistd.h>

void EndProgram(Station &station, int code)
{
    if (station.beforeEnd)
        station.beforeEnd();
    if (station.terminator)
        station.terminator(code);
    ExitProcess(station, code);
}

void ExitProcess(Station &station, int code)
{
    // An end that a signal asked for says so, whatever the run had come to, unless its record was lost.
    if (const int signal = station.stopRequested.load())
        code = station.app.RecordNotKept ? kRecordNotKeptStatus : 128 + signal;
    QTextStream(stdout).flush();
    std::fflush(nullptr);
    ::_exit(code);
}

void StopWhenAsked(Station &station)
{
    const int signal = station.stopRequested.load();
    if (signal == 0 || station.app.Stopping)
        return;
    station.app.Stopping = true;
    EndProgram(station, 128 + signal);
}
