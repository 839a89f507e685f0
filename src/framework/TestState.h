#pragma once

#include <array>
#include <cstdint>
#include <functional>

class Station;

// The program-wide flags of the running verification (true is -1 in the stored forms).
struct TestState
{
    static constexpr int TestCount = 9;

    bool AutoMode = false;
    bool CompDataLoaded = false;
    bool SkewDataLoaded = false;
    bool TestAborted = false;
    bool SequenceActive = false;
    bool FullSeqFailed = false;
    int CurrentTest = 0;
    // The delayed trigger level in millivolts that the operator sets by hand on older instruments.
    int16_t DelayedTrigLevel = 0;
    // Index 1..9: -1 FAIL, 0 not run, 1 PASS.
    std::array<int, TestCount + 1> TestStatus{};

    // The procedures of the catalogue's tests (index 1..9) and of the self calibration; a test not
    // built into the program is left empty.
    std::array<std::function<void(Station &)>, TestCount + 1> TestProcedures{};
    std::function<void(Station &)> SelfCalProcedure;

    // Tests ended since start, and how many of them did not pass (failed or stopped): the console
    // front end's exit status.
    int TestsEnded = 0;
    int TestsNotPassed = 0;
};
