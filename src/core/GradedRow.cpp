/*
 * Grades readings against limits worked out from a nominal, a tolerance and a mode. GradeRow
 * decides the verdict in single precision through LowerLimit and UpperLimit; the graded helper
 * then stores the limits and the reading as decimals and derives the share used from them.
 * GradeCount and CheckLimits build on GradeRow, while WithoutReading fills in limits and a given
 * verdict only. The mode and the sign of the tolerance choose the path throughout.
 */
#include "core/GradedRow.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

// The share of a two-sided tolerance inside which a pass is plain (" PASS", not ">PASS").
constexpr double kGuardShare = 0.7;

// Passed when lower <= measured <= upper; written so that a NaN is never inside.
bool within(float measured, float lower, float upper)
{
    return lower <= measured && measured <= upper;
}

GradedRow graded(float nominal, float tol, int mode, float measured, RowVerdict verdict)
{
    GradedRow row;
    row.limits = LimitsOf(nominal, tol, mode);
    row.measured = DecimalOf(measured);
    row.verdict = verdict;
    // Reads the limits and the reading just stored, so it comes after both.
    row.used = ShareUsed(row.limits, row.measured);
    return row;
}

// A one-sided limit: mode -1 asks for at least the lower limit (at most the nominal without a
// tolerance), mode 1 for at most the upper one (at least the nominal without one).
bool passesOneSided(float nominal, float tol, int mode, float measured)
{
    if (mode < 0)
        return tol != 0 ? measured >= LowerLimit(nominal, tol) : measured <= nominal;
    return tol != 0 ? measured <= UpperLimit(nominal, tol) : measured >= nominal;
}

} // namespace

float UpperLimit(float nominal, float tol)
{
    if (tol > 0) {
        // Flipping the sign keeps the upper limit above a negative nominal: -10 at 5 % gives -10 *
        // 0.95 = -9.5.
        const double t = nominal < 0 ? -tol : tol;
        return static_cast<float>(nominal * (1 + t / 100));
    }
    // A tolerance of -0.5 adds 0.5; a zero one returns the nominal itself.
    return nominal + std::fabs(tol);
}

float LowerLimit(float nominal, float tol)
{
    if (tol > 0) {
        // The same flip puts the lower limit of -10 at 5 % at -10.5.
        const double t = nominal < 0 ? -tol : tol;
        return static_cast<float>(nominal * (1 - t / 100));
    }
    return nominal - std::fabs(tol);
}

double DecimalOf(float value)
{
    if (!std::isfinite(value))
        return static_cast<double>(value);
    char text[32];
    // Writes the shortest text that reads back as the same float, with no terminating null, so
    // written.ptr marks its end.
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    double decimal = static_cast<double>(value);
    std::from_chars(std::begin(text), written.ptr, decimal);
    return decimal;
}

GradeLimits LimitsOf(float nominal, float tol, int mode)
{
    const double middle = DecimalOf(nominal);
    // Without a tolerance the nominal itself becomes the limit and the direction turns round: mode
    // -1 at 5 means at most 5. The nominal field then stays empty, which leaves ShareUsed nothing
    // to measure from.
    if (mode < 0)
        return tol != 0 ? GradeLimits{DecimalOf(LowerLimit(nominal, tol)), std::nullopt, middle, LimitKind::AtLeast}
                        : GradeLimits{std::nullopt, middle, std::nullopt, LimitKind::AtMost};
    if (mode > 0)
        return tol != 0 ? GradeLimits{std::nullopt, DecimalOf(UpperLimit(nominal, tol)), middle, LimitKind::AtMost}
                        : GradeLimits{middle, std::nullopt, std::nullopt, LimitKind::AtLeast};
    if (tol == 0)
        return {};
    return {DecimalOf(LowerLimit(nominal, tol)), DecimalOf(UpperLimit(nominal, tol)), middle, LimitKind::TwoSided};
}

GradedRow GradeRow(float nominal, float tol, int mode, float measured)
{
    // Each check asks whether the value passed, so a measurement that is no number fails.
    if (mode != 0)
        return graded(nominal, tol, mode, measured,
                      passesOneSided(nominal, tol, mode, measured) ? RowVerdict::Pass : RowVerdict::Fail);
    if (tol == 0) {
        GradedRow row = graded(nominal, tol, mode, measured, RowVerdict::None);
        row.parameterError = true;
        return row;
    }
    // Scaling keeps the sign, so a percentage stays a percentage and an absolute tolerance stays
    // absolute. For 100 at 10 % the guard band is 93 to 107, and 108 passes only as ">PASS".
    const auto guardTol = static_cast<float>(kGuardShare * tol);
    if (within(measured, LowerLimit(nominal, guardTol), UpperLimit(nominal, guardTol)))
        return graded(nominal, tol, mode, measured, RowVerdict::Pass);
    GradedRow row = graded(nominal, tol, mode, measured,
                           within(measured, LowerLimit(nominal, tol), UpperLimit(nominal, tol)) ? RowVerdict::Pass
                                                                                                : RowVerdict::Fail);
    // Readings inside the guard band have already returned, so a pass here lies between it and the
    // full limit.
    row.nearLimit = row.verdict == RowVerdict::Pass;
    return row;
}

GradedRow GradeCount(int least, int count)
{
    // Mode 1 with no tolerance asks for at least the nominal, so a count equal to least passes.
    GradedRow row = GradeRow(static_cast<float>(least), 0, 1, static_cast<float>(count));
    row.limits.kind = LimitKind::Count;
    row.used.reset();
    return row;
}

GradedRow WithoutReading(float nominal, float tol, int mode, RowVerdict verdict)
{
    GradedRow row;
    row.limits = LimitsOf(nominal, tol, mode);
    row.verdict = verdict;
    return row;
}

QString GradedRow::verdictText() const
{
    if (parameterError)
        return QStringLiteral("Parameter Error");
    switch (verdict) {
    case RowVerdict::Pass: return nearLimit ? QStringLiteral(">PASS") : QStringLiteral(" PASS");
    case RowVerdict::Fail: return QStringLiteral(" FAIL");
    case RowVerdict::None: break;
    }
    return QStringLiteral(" ????");
}

void GradedRow::withdraw()
{
    // The limits stay, so the row still tells what it would have been graded against.
    verdict = RowVerdict::None;
    nearLimit = false;
    parameterError = false;
    measured.reset();
    used.reset();
}

QString CheckLimits(float nominal, float tol, int mode, float measured, int &status)
{
    const GradedRow row = GradeRow(nominal, tol, mode, measured);
    // A parameter error also gives status 0; only the returned text tells it from a pass.
    status = row.verdict == RowVerdict::Fail ? -1 : 0;
    return row.verdictText();
}

std::optional<double> ShareUsed(const GradeLimits &limits, std::optional<double> measured)
{
    if (!measured || !std::isfinite(*measured) || !limits.nominal || limits.kind == LimitKind::Count)
        return std::nullopt;
    const double m = *measured;
    const double middle = *limits.nominal;
    std::optional<double> limit;
    if (limits.kind == LimitKind::TwoSided)
        limit = m >= middle ? limits.high : limits.low;
    else if (limits.kind == LimitKind::AtLeast)
        limit = limits.low;
    else if (limits.kind == LimitKind::AtMost)
        limit = limits.high;
    if (!limit)
        return std::nullopt;
    const double span = *limit - middle;
    // A zero span, as from a percentage of a zero nominal, would divide by zero below.
    if (!(std::fabs(span) > 0))
        return std::nullopt;
    // Towards the limit counts; away from it (beyond the nominal of a one-sided limit) uses nothing.
    const double towards = (m - middle) / span;
    // With limits 90 and 110 about 100, a reading of 95 gives -5 / -10, so 50 %; 112 gives 120 %,
    // as a failing reading is not capped.
    return 100.0 * (limits.kind == LimitKind::TwoSided ? std::fabs(towards) : std::max(0.0, towards));
}
