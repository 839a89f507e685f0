// The limits a row is graded against, as numbers for the result record: a reading inside them is what
// CheckLimits passes, a reading outside what it fails.
#include "core/Format.h"

#include <gtest/gtest.h>

namespace {

TEST(GradeLimits, AgreeWithTheGradeOfEveryKindOfLimit)
{
    const struct
    {
        float nominal, tol;
        int mode;
        bool low, high;   // which sides are bounded
    } cases[] = {
        {1.0f, -0.0054f, 0, true, true},     // absolute tolerance
        {2.5f, 3.0f, 0, true, true},         // percent
        {-2.5f, 3.0f, 0, true, true},        // percent of a negative nominal
        {100e6f, 30.0f, -1, true, false},    // at least 70 % of the reference
        {2.0f, 0.0f, 1, true, false},        // at least the nominal
        {5.0f, 0.0f, -1, false, true},       // at most the nominal
        {10.0f, 5.0f, 1, false, true},       // at most 5 % above
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nominal << " " << c.tol << " " << c.mode);
        const GradeLimits limits = LimitsOf(c.nominal, c.tol, c.mode);
        ASSERT_EQ(limits.low.has_value(), c.low);
        ASSERT_EQ(limits.high.has_value(), c.high);
        for (double step = -2.0; step <= 2.0; step += 0.125) {
            const float measured = static_cast<float>(c.nominal * (1 + step * 0.2) + step * 0.01);
            int status = 0;
            CheckLimits(c.nominal, c.tol, c.mode, measured, status);
            const bool inside = (!limits.low || measured >= *limits.low) && (!limits.high || measured <= *limits.high);
            EXPECT_EQ(status == -1, !inside) << measured;
        }
    }
    EXPECT_FALSE(LimitsOf(1.0f, 0.0f, 0).low);   // "Parameter Error": no limits at all
}

} // namespace
