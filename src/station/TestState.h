#pragma once

#include <array>
#include <cstdint>
#include <functional>

class Station;

// The program-wide flags of the running verification (true is -1 in the stored forms).
struct TestState
{
    static constexpr int kTestCount = 9;

    bool AutoMode = false;
    bool CompDataLoaded = false;
    bool SkewDataLoaded = false;
    bool TestAborted = false;
    bool SequenceActive = false;
    bool FullSeqFailed = false;
    // Some test of the running full sequence ended without a verdict (a row the bench could not drive).
    bool FullSeqIncomplete = false;
    int CurrentTest = 0;
    // A test in automatic mode used its manual form, so the technician moved the system cables; the
    // next test asks for them back.
    bool SystemCablingMoved = false;
    // The delayed trigger level in millivolts that the operator sets by hand on older instruments.
    int16_t DelayedTrigLevel = 0;
    // Index 1..9: -1 FAIL, 0 not run, 1 PASS.
    std::array<int, kTestCount + 1> TestStatus{};

    // The procedures of the catalogue's tests (index 1..9) and of the self calibration; a test not
    // built into the program is left empty.
    std::array<std::function<void(Station &)>, kTestCount + 1> TestProcedures{};
    std::function<void(Station &)> SelfCalProcedure;

    // What this run has verified, for the console front end's exit status: tests ended and how many
    // of them did not pass (failed, stopped or without a verdict), full sequences begun and passed,
    // self calibrations that did not succeed.
    int TestsEnded = 0;
    int TestsNotPassed = 0;
    int SequencesBegun = 0;
    int SequencesPassed = 0;
    int SelfCalsNotPassed = 0;
};
