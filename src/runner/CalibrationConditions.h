#pragma once

class Station;

// The calibration's details (customer, item as received, ambient conditions), asked once before the first
// full sequence; an ambient temperature outside the range the verification is valid in is said, and the
// run goes on. False when the operator cancelled them: the sequence does not start (and they are asked
// again before the next one).
bool AskCalibrationDetails(Station &station);
// An ambient temperature entered outside the valid range: the operator is offered to correct it. True
// when they will (the form stays open); on No it is stated as entered and not said again.
bool OfferTemperatureCorrection(Station &station, double celsius);
// An ambient temperature given before the run (on the command line) outside the valid range is said
// at start-up, once.
void CheckAmbientTemperature(Station &station);
// A bad entry of the laboratory's CMC setting is said at start-up, each in one line (setting, entry and
// why); no CMC from it is used.
void CheckLaboratoryCmc(Station &station);
