// One grading of a row: its limits, kind, nominal, verdict, verdict column and share of the tolerance
// used, for one row of each kind of limit.
#include "core/GradedRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// The row is graded while the table is built, so each case holds the finished result beside the
// values expected of it.
struct GradeCase
{
    const char *what;
    GradedRow graded;
    LimitKind kind;
    // An empty optional says the value must be absent, which is not the same as 0: the reading
    // below its nominal has used 0.0, a count has used nothing.
    std::optional<double> low, high, nominal, measured;
    RowVerdict verdict;
    const char *text;
    std::optional<double> used;
};

// ASSERT_EQ leaves only this helper, so a missing value does not keep the caller from checking the
// other fields. The margin is relative, 1e-9 of the expected value, which makes an expected 0 an
// exact match. It is also tighter than float: 10.08f merely widened to double is about 7.6e-8 off
// and would miss the 1.0e-8 allowed around 10.08.
void expectOptional(const std::optional<double> &actual, const std::optional<double> &expected, const char *name)
{
    ASSERT_EQ(actual.has_value(), expected.has_value()) << name;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, std::fabs(*expected) * 1e-9) << name;
    }
}

TEST(GradedRow, EveryKindOfLimitGradedOnce)
{
    // The share used is the distance from the nominal towards the limit over the tolerance. For 10
    // with tolerance -0.1, taken as absolute, 10.08 gives 0.08 / 0.1 = 80 %, and the verdict
    // column gets its ">" mark. For at least 70e6 of 100e6, 60e6 gives 40e6 / 30e6 = 133.3 %.
    const GradeCase cases[] = {
        {"two-sided, beyond 70 % of the tolerance", GradeRow(10, -0.1f, 0, 10.08f), LimitKind::TwoSided, 9.9, 10.1,
         10.0, 10.08, RowVerdict::Pass, ">PASS", 80.0},
        {"two-sided in percent of a negative nominal", GradeRow(-10, 5, 0, -10.6f), LimitKind::TwoSided, -10.5, -9.5,
         -10.0, -10.6, RowVerdict::Fail, " FAIL", 120.0},
        {"at least 70 % of a reference", GradeRow(100e6f, 30, -1, 60e6f), LimitKind::AtLeast, 70e6, std::nullopt,
         100e6, 60e6, RowVerdict::Fail, " FAIL", 400.0 / 3.0},
        {"at most 5 % above", GradeRow(10, 5, 1, 10.25f), LimitKind::AtMost, std::nullopt, 10.5, 10.0, 10.25,
         RowVerdict::Pass, " PASS", 50.0},
        {"at most, below the nominal", GradeRow(10, 5, 1, 9.0f), LimitKind::AtMost, std::nullopt, 10.5, 10.0, 9.0,
         RowVerdict::Pass, " PASS", 0.0},
        {"a count short of its least", GradeCount(2, 1), LimitKind::Count, 2.0, std::nullopt, std::nullopt, 1.0,
         RowVerdict::Fail, " FAIL", std::nullopt},
        {"a count that reached it", GradeCount(2, 2), LimitKind::Count, 2.0, std::nullopt, std::nullopt, 2.0,
         RowVerdict::Pass, " PASS", std::nullopt},
        {"none: two-sided without a tolerance", GradeRow(10, 0, 0, 10), LimitKind::None, std::nullopt, std::nullopt,
         std::nullopt, 10.0, RowVerdict::None, "Parameter Error", std::nullopt},
        {"no reading to grade", WithoutReading(0, -1.5e-6f, 0, RowVerdict::Fail), LimitKind::TwoSided, -1.5e-6,
         1.5e-6, 0.0, std::nullopt, RowVerdict::Fail, " FAIL", std::nullopt},
    };
    for (const GradeCase &c : cases) {
        SCOPED_TRACE(c.what);
        const GradedRow &g = c.graded;
        EXPECT_EQ(g.limits.kind, c.kind);
        expectOptional(g.limits.low, c.low, "low");
        expectOptional(g.limits.high, c.high, "high");
        expectOptional(g.limits.nominal, c.nominal, "nominal");
        expectOptional(g.measured, c.measured, "measured");
        EXPECT_EQ(g.verdict, c.verdict);
        EXPECT_EQ(g.verdictText().toStdString(), c.text);
        expectOptional(g.used, c.used, "used");
        // The share the grading gives is the one the record's numbers give again.
        expectOptional(ShareUsed(g.limits, g.measured), c.used, "share of the limits");
    }
}

TEST(GradedRow, AReadingThatIsNoNumberFailsAndAWithdrawnRowHasNoVerdict)
{
    // Comparisons with NaN are false, so a check that only looks for a reading beyond a limit
    // would let it pass.
    GradedRow g = GradeRow(10, 5, 0, std::nanf(""));
    EXPECT_EQ(g.verdict, RowVerdict::Fail);
    EXPECT_FALSE(g.used);
    // A row that passes, so that withdraw() has both a verdict and a reading to take away.
    g = GradeRow(10, -0.1f, 0, 10.08f);
    g.withdraw();
    EXPECT_EQ(g.verdict, RowVerdict::None);
    EXPECT_EQ(g.verdictText().toStdString(), " ????");
    EXPECT_FALSE(g.measured);
    EXPECT_TRUE(g.limits.low);   // the limits it would have been held against stay
}

} // namespace
