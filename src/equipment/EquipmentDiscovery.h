#pragma once

class Station;

// The searches for the test instruments, all optional, made at start-up in this order after the
// oscilloscope: a listener claimed by one search is not offered to the later ones.
void FindAttenuator(Station &station);
void FindCalGenerator(Station &station);
void FindCalibrator(Station &station);
void FindSignalGenerator(Station &station);
// Two SI 5020 (with the route table read from the calibration folder), or one SI 5010.
void FindRouter(Station &station);
