#pragma once

#include "station/RunRecord.h"

#include <QString>

class Station;
struct TestState;

// Menu "&Full Sequence": the self calibration and the nine tests in order, one overall verdict.
void FSeq(Station &station);
// The closing message of a full sequence.
void EndFullSeq(Station &station);
// Menu "Disable Auto Mode": switches automatic mode off and on again.
void DisableAuto(Station &station);

// The steps a full sequence is made of, shared with the as-found and as-left run (runner/AsFoundAsLeft).

// The opening: question, titled "Adjust" (No ends here and returns false), then the calibration's details,
// the sequence begun (SequenceActive, its record's verdict "Incomplete" until it ends) and the offer of a
// log file.
bool BeginFullSeq(Station &station, const QString &question);
// One pass: every verdict cleared, the self calibration first when selfCal, then the nine tests in index
// order while SequenceActive stays true. An operator's stop clears SequenceActive.
void RunSequencePass(Station &station, bool selfCal);
// The verdict of the pass that ran last: failed, incomplete (a test without a verdict) or passed.
RunState SequenceVerdict(const TestState &tests);
