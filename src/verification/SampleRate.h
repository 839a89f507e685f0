#pragma once

#include "verification/ProcedureSteps.h"

#include <QString>

#include <optional>

class Station;

// Long-term sample rate and delay time: time markers on CH1, the delayed sweep a whole number of
// marker periods after the trigger, and the marker edge found on it with the cursors.
void SampleRate(Station &station);

// The row of the single 10 ms delay of the TDS 410, 420 and 460. position: seconds of the marker edge
// on the delayed sweep, none when no edge was found.
ResultRow LongDelayRow(std::optional<float> position);

// The row of delay step 1..3 of the A models. difference: seconds of the marker edge on the delayed
// sweep against the reference on the main sweep, none when no edge was found.
ResultRow DelayStepRow(int step, std::optional<double> difference);
