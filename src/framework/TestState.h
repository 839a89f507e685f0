#pragma once

#include <array>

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
    // Index 1..9: -1 FAIL, 0 not run, 1 PASS.
    std::array<int, TestCount + 1> TestStatus{};
};
