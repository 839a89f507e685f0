#pragma once

class Station;

// Menu "&Full Sequence": the self calibration and the nine tests in order, one overall verdict.
void FSeq(Station &station);
// The closing message of a full sequence.
void EndFullSeq(Station &station);
// Menu "Disable Auto Mode": switches automatic mode off and on again.
void DisableAuto(Station &station);
