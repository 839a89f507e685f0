#pragma once

#include "station/TestResult.h"

#include <QString>

class Station;

// What the program knows of the run, handed to its record beside the display (see results/).

// The program and the scope and instruments found at start-up.
void RecordStartUp(Station &station, const QString &version);
// A test begins or ends (with the result EndOfTest takes).
void RecordTestBegin(Station &station);
void RecordTestEnd(Station &station, TestResult result);
// The log's entries and the scope's serial as they stand; with the end time at the end of the run.
void RecordUpdate(Station &station);
void RecordFinish(Station &station);
// The serial an identification reply carries (maker,model,serial,firmware), "" when it has none.
QString IdentificationSerial(const QString &reply);
