#pragma once

#include "results/RunResults.h"

#include <QString>

#include <functional>

class Station;
struct CommandLine;

// The result record of this run: its bench, the spool sent on start-up, the record delivered when the
// program ends (--record, --junit and the results database). note shows a problem to the person. The
// destinations are returned for the window, which keeps each run's record when the run ends.
RecordDestinations InstallRunRecord(Station &station, const CommandLine &line, const std::function<void(const QString &)> &note);
// The bench back end as the record names it ("sim:auto", "gpib:libgpib.so.0", "prologix:HOST").
QString BenchText(const CommandLine &line, const QString &gpibLibrary);
