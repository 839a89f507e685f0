#pragma once

class Station;

// The exit status of a run whose record, or a record file asked for, could not be kept; it outweighs
// every other status, a signal's too.
constexpr int kRecordNotKeptStatus = 3;

// Ends the program immediately: no further test steps, resets or clean-up. Code 0 is a normal close,
// anything else a failure. The station's terminator decides how (the process exits; tests throw
// ProgramEnded).
[[noreturn]] void EndProgram(Station &station, int code = 1);

// Ends the process with the code (128 + the signal when a signal asked for the end, 3 when the record
// was kept nowhere). Output is flushed first (each log line was when written); the process then ends
// at once, so no thread still at work (the records' courier held by a stalled server, a bus call) meets
// the program's statics being destroyed under it.
[[noreturn]] void ExitProcess(Station &station, int code);

// A signal asked the program to stop (Station::stopRequested): the run ends here as the operator's end
// of the program ends it, with its record kept, and the program exits with 128 + the signal's number
// (3 when the record could be kept nowhere).
void StopWhenAsked(Station &station);

// What a test's terminator throws, so an end can be asserted.
struct ProgramEnded
{
    int code = 0;
};
