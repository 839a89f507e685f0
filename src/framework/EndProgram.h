#pragma once

class Station;

// Ends the program immediately: no further test steps, resets or clean-up. Code 0 is a normal close,
// anything else a failure. The station's terminator decides how (the process exits; tests throw
// ProgramEnded).
[[noreturn]] void EndProgram(Station &station, int code = 1);

// What a test's terminator throws, so an end can be asserted.
struct ProgramEnded
{
    int code = 0;
};
