#pragma once

#include <QString>

#include <optional>

// The limits of a tolerance about a nominal: tol > 0 in percent of the nominal (of its size for a
// negative one), tol <= 0 absolute.
float UpperLimit(float nominal, float tol);
float LowerLimit(float nominal, float tol);

// The decimal number a single-precision value stands for (its shortest text), as a double: 1.005f
// gives 1.005, not 1.00499999523.
double DecimalOf(float value);

// What a limit asks of a reading: within two limits, at least or at most one, or a count of events.
enum class LimitKind
{
    None,
    TwoSided,
    AtLeast,
    AtMost,
    Count,
};

// The limits a row is graded against, as numbers; the open side of a one-sided limit has none, and so
// has a two-sided one without a tolerance. The nominal is the value the tolerance is taken from; a limit
// given as the nominal itself (no tolerance) has none.
struct GradeLimits
{
    std::optional<double> low;
    std::optional<double> high;
    std::optional<double> nominal;
    LimitKind kind = LimitKind::None;
};

// A row's verdict as graded: within its limits, outside them, or none (the row is shown " ????").
enum class RowVerdict
{
    None,
    Pass,
    Fail,
};

// One reading graded against its limits, once: the display's verdict column, the log line, the run's
// record and the conformity are all made from it.
struct GradedRow
{
    GradeLimits limits;               // low, high, nominal and kind, as numbers
    std::optional<double> measured;   // the decimal the reading stands for; none without a reading
    RowVerdict verdict = RowVerdict::None;
    bool nearLimit = false;           // a pass outside 70 % of a two-sided tolerance (">PASS")
    bool parameterError = false;      // two-sided without a tolerance: nothing to grade against
    std::optional<double> used;       // the share of the tolerance used, in percent (ShareUsed)

    // The verdict column: " PASS", ">PASS", " FAIL", "Parameter Error", or " ????" without a verdict.
    QString verdictText() const;
    // The row made ungradable after the fact (its reading never came): no verdict, no reading.
    void withdraw();
};

// Grades a reading as the procedures' limits read: mode 0 within nominal +/- tol (tol > 0 in percent of
// the nominal, tol < 0 absolute, with a ">PASS" beyond 70 % of it); mode -1 at least LowerLimit(nominal,
// tol), or at most the nominal without a tolerance; mode 1 at most UpperLimit(nominal, tol), or at least
// the nominal without one. A reading that is no number fails.
GradedRow GradeRow(float nominal, float tol, int mode, float measured);
// A count of events graded against the least count that passes; a count has no tolerance to use.
GradedRow GradeCount(int least, int count);
// The limits of a row that has no reading to grade, with the verdict its procedure gives it.
GradedRow WithoutReading(float nominal, float tol, int mode, RowVerdict verdict);

// The share of the tolerance a reading used, in percent: |measured - nominal| / |limit - nominal| x 100,
// with the limit on the reading's side; a reading on the far side of the nominal from a one-sided limit
// used none of it. None for a count, without a nominal, a limit or a reading.
std::optional<double> ShareUsed(const GradeLimits &limits, std::optional<double> measured);

// The grading's verdict column and status (-1 FAIL, else 0), and its limits, for callers that want one
// of them alone.
QString CheckLimits(float nominal, float tol, int mode, float measured, int &status);
GradeLimits LimitsOf(float nominal, float tol, int mode);
