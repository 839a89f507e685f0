#pragma once

#include <QString>

class Station;

// Probe compensator output: frequency and amplitude of the oscilloscope's own PROBE COMP signal on CH1.
void ProbeComp(Station &station);

// The status text of a stored verdict for the prerequisite notice: "FAIL", "N/A", "PASS"; any other
// value (a damaged status file) reads "N/A".
QString PrerequisiteStatusText(int status);
