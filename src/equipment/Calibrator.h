#pragma once

#include <QString>

class Station;

// Sets the DC calibrator, or asks the operator to. unit: "V", "A" or "R" (resistance), with an
// optional leading "*" (clear first) and "2"/"4" (2- or 4-wire sensing); a lower-case "v", "a" or "r"
// makes the operator prompt OK-only. frequency in Hz, 0 for DC.
void SetCalibrator(Station &station, float value, const QString &unit, float frequency);
// Returns the calibrator to its safe state (0 V).
void ResetCalibrator(Station &station);
void ResetCalGenerator(Station &station);
