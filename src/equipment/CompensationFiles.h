#pragma once

class Station;

// Reads the generator flatness table and the system skew table from the calibration folder, once,
// when automatic mode is accepted. A missing or damaged file is reported (Cancel ends the program) and
// leaves its flag false; the values read before the fault stay.
void LoadCompFiles(Station &station);
