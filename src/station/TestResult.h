#pragma once

// How a test ended, as the test frame takes it: every row passed, a row failed, or no complete verdict
// (a row without one, or a stop before the first row).
enum class TestResult
{
    Passed,
    Failed,
    NoVerdict,
};
