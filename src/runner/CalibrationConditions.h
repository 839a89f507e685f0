#pragma once

class Station;

// The calibration's details (customer, item as received, ambient conditions), asked once before the first
// full sequence; an ambient temperature outside the range the verification is valid in is said, and the
// run goes on.
void AskCalibrationDetails(Station &station);
// An ambient temperature given before the run (on the command line) outside the valid range is said
// at start-up, once.
void CheckAmbientTemperature(Station &station);
