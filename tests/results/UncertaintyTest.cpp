// A graded row's expanded uncertainty, test uncertainty ratio and conformity, against sums done by hand.
#include "results/Uncertainty.h"

#include "results/Coverage.h"
#include "results/RecordDecimal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A row finds its standard by the role. The make, model and serial matter too: the reasons for a
// missing U quote them word for word.
RecordStandard standard(const QString &role, const StandardAccuracy &accuracy)
{
    RecordStandard s;
    s.role = role;
    s.makeModel = QStringLiteral("Maker Model");
    s.serial = QStringLiteral("4711");
    s.registered = true;
    s.accuracy = accuracy;
    return s;
}

// Builds a graded row that has not been assessed: no U, ratio or conformity yet. A limit given as
// nullopt is absent, and an empty verdict stands for a row that was not graded.
RecordMeasurement row(LimitKind kind, std::optional<double> low, std::optional<double> high, std::optional<double> nominal,
                      double measured, const RowReference &reference, const char *verdict = "PASS")
{
    RecordMeasurement m;
    m.kind = kind;
    m.low = low;
    m.high = high;
    m.nominal = nominal;
    m.measured = measured;
    m.unit = kind == LimitKind::Count ? QString() : QStringLiteral("V");
    m.verdict = RowVerdictNamed(QLatin1String(verdict));
    m.reference = reference;
    return m;
}

// An accuracy with the given fields entered, the others not.
StandardAccuracy accuracy(std::initializer_list<std::pair<std::optional<double> StandardAccuracy::*, double>> entered)
{
    // Fields not in the list keep their default, so a test can tell an accuracy that was not
    // entered from one entered as 0.
    StandardAccuracy a;
    for (const auto &[field, value] : entered)
        a.*field = value;
    return a;
}

// A floor of 0 passed here counts as entered: dc(1.0, 0) is a complete DC accuracy of 1 % with no
// fixed part.
StandardAccuracy dc(double percent, double floor)
{
    return accuracy({{&StandardAccuracy::dcPercent, percent}, {&StandardAccuracy::dcFloor, floor}});
}

} // namespace

// Follows the budget from accuracy to ratio. A half-width a gives a / sqrt 3, a resolution step r
// gives r / sqrt 12, the parts add as root sum of squares, and k times that is rounded up to two
// digits. The first case: sqrt(46.19^2 + 28.87^2) = 54.47 uV, doubled 108.9 uV, stated as 110 uV.
TEST(Uncertainty, ExpandedUncertaintyAndRatioAsComputedByHand)
{
    const QString calibrator = QStringLiteral("calibrator");
    const QString calGen = QStringLiteral("calibration generator");
    const QString generator = QStringLiteral("generator");
    const struct
    {
        const char *name;
        RecordStandard standard;
        // The reference lists the standard's role, the function, the levels applied, the
        // resolution step, how many readings the step counts for, and the repeated readings. The
        // last flag, where given, marks a difference of levels from one output.
        RecordMeasurement row;
        double u;     // expanded, k = 2, rounded up to two digits
        // With two limits, their distance over 2U; with one, the distance from the nominal to that
        // limit over U.
        double tur;
        // The number of parts in the budget. Two independent levels bring one part each besides
        // the resolution, making three; the correlated pair shares one, making two.
        int components;
    } cases[] = {
        // 0.02 % of 350 mV + 10 uV = 80 uV: 80u/sqrt3 = 46.19 uV; resolution 100 uV: 28.87 uV; U = 2 x 54.47 uV.
        {"DC level, two limits", standard(calibrator, dc(0.02, 1e-5)),
         row(LimitKind::TwoSided, 0.3292, 0.3708, 0.35, 0.351,
             {calibrator, StandardFunction::DcVoltage, {0.35}, 1e-4, 1, {}}),
         1.1e-4, 0.0416 / 2.2e-4, 2},
        // Readings at +350 mV and -350 mV taken as independent: 80 uV / sqrt3 = 46.19 uV each, 100 uV over two
        // readings: 40.82 uV; U = 2 x 77.03 uV.
        {"DC levels taken as independent", standard(calibrator, dc(0.02, 1e-5)),
         row(LimitKind::TwoSided, 0.6792, 0.7208, 0.7, 0.7, {calibrator, StandardFunction::DcVoltage, {0.35, -0.35}, 1e-4, 2, {}}),
         1.6e-4, 0.0416 / 3.2e-4, 3},
        // Their difference from one output: the gain 0.02 % of 350 mV twice, correlated, adds to 140 uV:
        // 80.83 uV; the 10 uV floor cancels; resolution 40.82 uV; U = 2 x 90.55 uV.
        {"DC difference of two levels, correlated", standard(calibrator, dc(0.02, 1e-5)),
         row(LimitKind::TwoSided, 0.6792, 0.7208, 0.7, 0.7,
             {calibrator, StandardFunction::DcVoltage, {0.35, -0.35}, 1e-4, 2, {}, {}, true}),
         1.9e-4, 0.0416 / 3.8e-4, 2},
        // 2.5 ppm of 1 ms = 2.5 ns: 1.443 ns; 1 ns resolution: 0.2887 ns; U = 2 x 1.472 ns.
        {"time marks", standard(calGen, accuracy({{&StandardAccuracy::frequencyPpm, 2.5}})),
         row(LimitKind::TwoSided, 0.9999e-3, 1.0001e-3, 1e-3, 1e-3, {calGen, StandardFunction::Frequency, {1e-3}, 1e-9, 1, {}}),
         3.0e-9, 2e-7 / 6e-9, 2},
        // 1.5 % of 550 mV = 8.25 mV: 4.763 mV; 1 mV over two readings: 0.4082 mV; U = 2 x 4.781 mV. One limit
        // 180 mV below the 600 mV reference.
        {"flatness against an at-least limit", standard(generator, accuracy({{&StandardAccuracy::flatnessPercent, 1.5}})),
         row(LimitKind::AtLeast, 0.42, std::nullopt, 0.6, 0.55, {generator, StandardFunction::Flatness, {0.55}, 1e-3, 2, {}}),
         9.6e-3, 0.18 / 9.6e-3, 2},
        // A floor alone: 10 uV / sqrt 3 = 5.774 uV; no resolution given; U = 2 x 5.774 uV.
        {"DC level with a floor alone", standard(calibrator, accuracy({{&StandardAccuracy::dcFloor, 1e-5}})),
         row(LimitKind::TwoSided, 0.999, 1.001, 1.0, 1.0, {calibrator, StandardFunction::DcVoltage, {1.0}, std::nullopt, 1, {}}),
         1.2e-5, 0.002 / 2.4e-5, 1},
        // Four readings 1.0, 1.2, 0.8, 1.0 V: s = 163.3 mV, of the mean 81.65 mV with 3 degrees of freedom; 1 % of
        // 1 V: 5.774 mV; u = 81.85 mV, 3.03 effective degrees (3), k = 3.31: U = 270.9 mV (k = 2 gave 0.17 V before
        // degrees of freedom were evaluated).
        {"spread of repeated readings", standard(calibrator, dc(1.0, 0)),
         row(LimitKind::TwoSided, 0.5, 1.5, 1.0, 1.0, {calibrator, StandardFunction::DcVoltage, {1.0}, std::nullopt, 1, {1.0, 1.2, 0.8, 1.0}}),
         0.28, 1.0 / 0.56, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // AssessRow writes its results into the row, and the cases are const, so it works on a
        // copy.
        RecordMeasurement m = c.row;
        AssessRow(m, {c.standard}, DecisionRule::SimpleAcceptance);
        // Stops before the dereference below if there is no U, and prints the reason the row gives
        // instead.
        ASSERT_TRUE(m.uncertainty) << m.noUncertainty.toStdString();
        // The tolerance scales with the value, since U runs from 3 ns to 0.28 V here and one fixed
        // tolerance would hide errors in the small ones.
        EXPECT_NEAR(*m.uncertainty, c.u, c.u * 1e-9);
        ASSERT_TRUE(m.tur);
        EXPECT_NEAR(*m.tur, c.tur, c.tur * 1e-9);
        EXPECT_EQ(m.budget.size(), c.components);
        // The standard's own part leads the budget, ahead of resolution and spread.
        EXPECT_TRUE(m.budget[0].source.startsWith(c.standard.role)) << m.budget[0].source.toStdString();
        EXPECT_EQ(m.budget[0].distribution, "rectangular");
        EXPECT_TRUE(m.noUncertainty.isEmpty());
    }
}

// Without a usable accuracy there must be no U at all, and the row has to say why. A U from the
// remaining parts alone would look better than the measurement is.
TEST(Uncertainty, NothingIsGuessedWhereTheBudgetIsIncomplete)
{
    const RowReference dcAt1V{QStringLiteral("calibrator"), StandardFunction::DcVoltage, {1.0}, 1e-4, 1, {}};
    const RecordStandard noAccuracy = standard(QStringLiteral("calibrator"), {});
    // The right role on the bench but with a frequency accuracy, which says nothing about a DC
    // level.
    const RecordStandard timeOnly = standard(QStringLiteral("calibrator"), accuracy({{&StandardAccuracy::frequencyPpm, 1}}));
    const struct
    {
        const char *name;
        QList<RecordStandard> standards;
        RecordMeasurement row;
        // Compared as a whole, so a change of wording in the assessment has to be made here too.
        const char *reason;
    } cases[] = {
        {"no accuracy entered", {noAccuracy}, row(LimitKind::TwoSided, 0.9, 1.1, 1.0, 1.0, dcAt1V),
         "the register holds no DC voltage accuracy for the calibrator Maker Model serial 4711"},
        {"an accuracy for another function", {timeOnly}, row(LimitKind::TwoSided, 0.9, 1.1, 1.0, 1.0, dcAt1V),
         "the register holds no DC voltage accuracy for the calibrator Maker Model serial 4711"},
        {"the standard not on the bench", {}, row(LimitKind::TwoSided, 0.9, 1.1, 1.0, 1.0, dcAt1V),
         "no calibrator was identified on the bench"},
        {"a count", {noAccuracy}, row(LimitKind::Count, 1, std::nullopt, std::nullopt, 2, {}), "a count is exact"},
        {"no standard behind the reading", {}, row(LimitKind::TwoSided, 0.9, 1.1, 1.0, 1.0, {}),
         "the reading rests on no reference standard"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordMeasurement m = c.row;
        AssessRow(m, c.standards, DecisionRule::GuardedAcceptance);
        EXPECT_FALSE(m.uncertainty);
        EXPECT_FALSE(m.tur);
        // The resolution of 100 uV is known in the first three cases, yet no partial budget is
        // left behind.
        EXPECT_TRUE(m.budget.isEmpty());
        EXPECT_EQ(m.noUncertainty, QLatin1String(c.reason));
    }
    // This standard does have a DC accuracy, so the missing reading is the one thing that prevents
    // a U.
    RecordMeasurement unread = row(LimitKind::TwoSided, 0.9, 1.1, 1.0, 1.0, dcAt1V, "");
    unread.measured.reset();
    AssessRow(unread, {standard(QStringLiteral("calibrator"), dc(1, 0))}, DecisionRule::SimpleAcceptance);
    EXPECT_EQ(unread.noUncertainty, "no reading");
    EXPECT_FALSE(unread.conforms);
}

// Simple acceptance looks at the verdict, guarded acceptance moves the limits inward by U, and the
// risk rule asks that at most 2 % of the reading's distribution lies outside them.
TEST(Uncertainty, ConformityUnderEachDecisionRule)
{
    // Sets U by hand instead of calling AssessRow, so these cases test the decision alone. With
    // limits of 0.99 and 1.01 and a U of 0.002, the guarded band is 0.992 to 1.008.
    const auto band = [](double measured, const char *verdict, std::optional<double> u) {
        RecordMeasurement m = row(LimitKind::TwoSided, 0.99, 1.01, 1.0, measured, {}, verdict);
        m.uncertainty = u;
        return m;
    };
    // Within its limit by 5 mV but with a U of 9.6 mV: the guarded limit is 0.4296, above the
    // reading of 0.425.
    RecordMeasurement atLeast = row(LimitKind::AtLeast, 0.42, std::nullopt, 0.6, 0.425, {});
    atLeast.uncertainty = 0.0096;
    RecordMeasurement count = row(LimitKind::Count, 1, std::nullopt, std::nullopt, 2, {});
    // 0.1 + 0.0007 is 0.10070000000000001 in binary: the reading on that acceptance limit conforms all the same.
    RecordMeasurement onAcceptanceLimit = row(LimitKind::TwoSided, 0.1, 0.3, 0.2, 0.1007, {});
    // Here u is 0.35 mV, so the reading sits 2u inside the limit: 2.3 % outside, too much for the
    // 2 % rule although the guarded one accepts it.
    onAcceptanceLimit.uncertainty = 0.0007;
    // Under the 2 % risk rule u = U / 2 = 1 mV: 1.5u inside a limit leaves 6.7 % outside, 2u 2.3 %, 2.1u 1.8 %.
    const struct
    {
        const char *name;
        RecordMeasurement row;
        // An empty result means that no statement can be made, which is not the same as false.
        // Without a U, simple acceptance can still decide while the other two cannot.
        std::optional<bool> simple;
        std::optional<bool> guarded;
        std::optional<bool> atRisk;
    } cases[] = {
        {"well inside", band(1.0, "PASS", 0.002), true, true, true},
        {"inside the limits, within U of one", band(1.0085, "PASS", 0.002), true, false, false},
        {"on the narrowed limit", band(1.008, "PASS", 0.002), true, true, false},
        {"2.1u inside a limit", band(1.0079, "PASS", 0.002), true, true, true},
        {"on an acceptance limit that binary sums miss", onAcceptanceLimit, true, true, false},
        {"beyond a limit", band(1.02, "FAIL", 0.002), false, false, false},
        {"no U", band(1.0, "PASS", std::nullopt), true, std::nullopt, std::nullopt},
        {"no verdict", band(1.0, "", 0.002), std::nullopt, std::nullopt, std::nullopt},
        {"one limit, within U of it", atLeast, true, false, false},
        {"a count stands as graded", count, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Conformity(c.row, DecisionRule::SimpleAcceptance), c.simple);
        EXPECT_EQ(Conformity(c.row, DecisionRule::GuardedAcceptance), c.guarded);
        EXPECT_EQ(Conformity(c.row, DecisionRule::GuardedAtRisk), c.atRisk);
    }
}

// The coverage factor depends on which parts make up U: it stays 2 for parts from accuracies and
// resolution, and grows when a few repeated readings carry most of it.
TEST(Uncertainty, CoverageFromDegreesOfFreedomAndTheDominantPart)
{
    const QString calibrator = QStringLiteral("calibrator");
    const struct
    {
        const char *name;
        RowReference reference;
        double k;
        const char *coverage;
        // Empty where no repeated readings enter the budget. Otherwise the effective degrees as
        // the record states them, 2.048 given as 2.0.
        std::optional<double> degrees;
    } cases[] = {
        // 0.02 % of 1 V + 10 uV: 121.2 uV beside a 100 uV step's 28.87 uV (0.24 of it): rectangular dominates.
        {"one rectangular part dominates", {calibrator, StandardFunction::DcVoltage, {1.0}, 1e-4, 1, {}}, 2.0,
         "at least 95 %", std::nullopt},
        // 121.2 uV beside a 400 uV step's 115.5 uV: neither dominates, every part Type B: k = 2.
        {"Type B parts of like size", {calibrator, StandardFunction::DcVoltage, {1.0}, 4e-4, 1, {}}, 2.0, "about 95 %",
         std::nullopt},
        // Three readings 0.999, 1.001, 1.003 V: s of the mean 1.155 mV, 2 degrees; 121.2 uV, 28.87 uV: u = 1.1616 mV,
        // 2 x (1.1616 / 1.1547)^4 = 2.048 degrees (2.0), k = 4.53.
        {"three repeated readings", {calibrator, StandardFunction::DcVoltage, {1.0}, 1e-4, 1, {0.999, 1.001, 1.003}}, 4.53,
         "about 95 %", 2.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordMeasurement m = row(LimitKind::TwoSided, 0.9, 1.1, 1.0, 1.0, c.reference);
        // The same standard serves the three cases: 210 uV at 1 V, over sqrt 3 gives the 121.2 uV.
        // What differs is the resolution and the repeated readings.
        AssessRow(m, {standard(calibrator, dc(0.02, 1e-5))}, DecisionRule::SimpleAcceptance);
        ASSERT_TRUE(m.coverageFactor);
        EXPECT_DOUBLE_EQ(*m.coverageFactor, c.k);
        EXPECT_EQ(m.coverage, QLatin1String(c.coverage));
        EXPECT_EQ(m.degreesOfFreedom, c.degrees);
        ASSERT_TRUE(m.uncertainty);
        // Recomputes U from the budget as recorded, so parts, factor and U must agree with one
        // another. The third case: 4.53 x 1.1616 mV = 5.262 mV, stated as 5.3 mV.
        double sum = 0;
        for (const UncertaintyComponent &part : m.budget)
            sum += part.value * part.value;
        EXPECT_DOUBLE_EQ(*m.uncertainty, RoundedUp(c.k * std::sqrt(sum)));
    }
}

// No degrees of freedom means a factor of 2. A fraction is dropped, so 3.9 counts as 3, and less
// than one counts as one. Whole numbers between two table entries are interpolated: 22 gives
// 2.1209. Large values approach 2 smoothly, as 200 shows.
TEST(Uncertainty, StudentsTByDegreesOfFreedom)
{
    const struct
    {
        std::optional<double> degrees;
        double k;
    } cases[] = {
        {std::nullopt, 2.0}, {1, 13.97}, {3, 3.31}, {3.9, 3.31}, {10, 2.28}, {0.4, 13.97},
        // Between 20 (2.13) and 25 (2.11) in 1/dof: 2.13 - 0.02 x (1/20 - 1/22) / (1/20 - 1/25).
        {22, 2.13 - 0.02 * (1.0 / 20 - 1.0 / 22) / (1.0 / 20 - 1.0 / 25)},
        {200, 2.0125},
    };
    // The -1 in a failure message stands for the case without degrees of freedom.
    for (const auto &c : cases)
        EXPECT_NEAR(StudentCoverageFactor(c.degrees), c.k, 1e-9) << c.degrees.value_or(-1);
}

// Takes the reading as the centre of a normal distribution and adds up the tails beyond the
// limits. 1u from both limits leaves 15.87 % on either side, 31.73 % together.
TEST(Uncertainty, ProbabilityOutsideTheLimits)
{
    const struct
    {
        const char *name;
        double reading;
        std::optional<double> low;
        std::optional<double> high;
        double risk;
    } cases[] = {
        {"on a limit", 1.0, std::nullopt, 1.0, 0.5},
        {"2u inside a limit", 0.98, std::nullopt, 1.0, 0.0227501319},
        {"2u inside a lower limit", 1.02, 1.0, std::nullopt, 0.0227501319},
        {"between two limits 1u from each", 0.0, -0.01, 0.01, 2 * 0.1586552539},
        {"3u beyond a limit", 1.03, std::nullopt, 1.0, 0.9986501020},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the standard uncertainty u, not the expanded U; it is 0.01
        // throughout the table.
        const std::optional<double> risk = ProbabilityOutside(c.reading, 0.01, c.low, c.high);
        ASSERT_TRUE(risk);
        EXPECT_NEAR(*risk, c.risk, 1e-9);
    }
    // A row keeps its risk with u = U / k.
    RecordMeasurement m = row(LimitKind::TwoSided, 0.3292, 0.3708, 0.35, 0.3708,
                              {QStringLiteral("calibrator"), StandardFunction::DcVoltage, {0.35}, 1e-4, 1, {}});
    AssessRow(m, {standard(QStringLiteral("calibrator"), dc(0.02, 1e-5))}, DecisionRule::SimpleAcceptance);
    ASSERT_TRUE(m.risk);
    EXPECT_NEAR(*m.risk, 0.5, 1e-9);
    // With a u of 0 there is no distribution to judge by, and the answer is empty rather than 0 or
    // 1.
    EXPECT_FALSE(ProbabilityOutside(1.0, 0, 0.9, 1.1));
}

// Numbers in a record lose the noise of binary arithmetic. The float 0.3225 widened to double is
// off from about the eighth digit, so the rounding has to be coarse enough to remove that too.
TEST(Uncertainty, TheRecordsNumbersAreTheirDecimals)
{
    const struct
    {
        double value;
        double decimal;
    } cases[] = {{1.4000000000003197, 1.4}, {8.999999999999999e-05, 9e-05}, {static_cast<double>(0.3225f), 0.3225},
                 {0.1 + 0.2, 0.3}, {1e-4, 1e-4}, {0, 0}, {-2.5e-9, -2.5e-9}};
    // Exact equality on purpose: the result has to be the very double that the short decimal reads
    // as, or it would print with its noise again.
    for (const auto &c : cases)
        EXPECT_EQ(RecordDecimal(c.value), c.decimal) << c.value;
    // Rounding up must end on such a decimal as well, not on 8.999999999999999e-05.
    EXPECT_EQ(RoundedUp(8.91e-05), 9e-05);
}

// Up, never to nearest, so that U is not understated: 1.01 becomes 1.1. A value that already has
// two digits stays, 0.0043 not becoming 0.0044 through binary noise, and 9.96 carries over to 10.
TEST(Uncertainty, RoundedUpToTwoSignificantDigits)
{
    const struct
    {
        double value;
        double rounded;
    } cases[] = {{0.004213, 0.0043}, {0.0043, 0.0043}, {1.0, 1.0}, {1.01, 1.1}, {9.96, 10.0}, {123456, 130000}, {0, 0}};
    // For 0 the tolerance is 0 too, so that case has to match exactly.
    for (const auto &c : cases)
        EXPECT_NEAR(RoundedUp(c.value), c.rounded, c.rounded * 1e-12) << c.value;
}

// A laboratory may not state a U below its CMC. Where the budget gives less, the CMC replaces it;
// where the budget gives more, or no CMC covers the function and level, U stays as computed.
TEST(Uncertainty, TheLaboratoryCmcHoldsUUp)
{
    const QString calibrator = QStringLiteral("calibrator");
    const QString calGen = QStringLiteral("calibration generator");
    QStringList problems;
    // Entries are separated by semicolons: function, low and high end of the range, then the
    // accuracy. DC voltage takes a percent and a floor in volts, frequency a single figure in ppm.
    const QList<LaboratoryCmc> cmc =
        LaboratoryCmc::readAll(QStringLiteral("DC voltage, 0.001, 10, 0.05, 0.00002; frequency, 0, 1, 0.1"), &problems);
    ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(cmc.size(), 2);
    const struct
    {
        const char *name;
        RecordStandard standard;
        RecordMeasurement row;
        double u;
        // Whether the CMC decided U, which must show as one more line at the end of the budget.
        bool held;
    } cases[] = {
        // The budget gives 110 uV (as above); the CMC 0.05 % of 350 mV + 20 uV = 195 uV: U = 200 uV.
        {"DC level held up by the CMC", standard(calibrator, dc(0.02, 1e-5)),
         row(LimitKind::TwoSided, 0.3292, 0.3708, 0.35, 0.351, {calibrator, StandardFunction::DcVoltage, {0.35}, 1e-4, 1, {}}),
         2.0e-4, true},
        // 1 % of 1 V gives 12 mV, above the CMC's 0.52 mV: unchanged.
        {"DC level above the CMC", standard(calibrator, dc(1.0, 0)),
         row(LimitKind::TwoSided, 0.9, 1.1, 1.0, 1.0, {calibrator, StandardFunction::DcVoltage, {1.0}, std::nullopt, 1, {}}),
         1.2e-2, false},
        // 2.5 ppm of 1 ms gives 3.0 ns; the frequency CMC 0.1 ppm of 1 ms is below it: unchanged.
        {"time marks above the CMC", standard(calGen, accuracy({{&StandardAccuracy::frequencyPpm, 2.5}})),
         row(LimitKind::TwoSided, 0.9999e-3, 1.0001e-3, 1e-3, 1e-3, {calGen, StandardFunction::Frequency, {1e-3}, 1e-9, 1, {}}),
         3.0e-9, false},
        // No CMC for flatness: 9.6 mV as computed.
        {"a function without CMC", standard(QStringLiteral("generator"), accuracy({{&StandardAccuracy::flatnessPercent, 1.5}})),
         row(LimitKind::AtLeast, 0.42, std::nullopt, 0.6, 0.55,
             {QStringLiteral("generator"), StandardFunction::Flatness, {0.55}, 1e-3, 2, {}}),
         9.6e-3, false},
        // 20 V lies outside the DC span: the CMC does not apply.
        {"DC level outside the CMC's range", standard(calibrator, accuracy({{&StandardAccuracy::dcFloor, 1e-5}})),
         row(LimitKind::TwoSided, 19.9, 20.1, 20.0, 20.0, {calibrator, StandardFunction::DcVoltage, {20.0}, std::nullopt, 1, {}}),
         1.2e-5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordMeasurement m = c.row;
        // The same row assessed without a CMC, as the baseline for what the CMC changed.
        RecordMeasurement without = c.row;
        AssessRow(m, {c.standard}, DecisionRule::GuardedAcceptance, cmc);
        AssessRow(without, {c.standard}, DecisionRule::GuardedAcceptance);
        ASSERT_TRUE(m.uncertainty) << m.noUncertainty.toStdString();
        EXPECT_NEAR(*m.uncertainty, c.u, c.u * 1e-9);
        // The check for an empty budget comes first, because last() needs an element.
        const bool line = !m.budget.isEmpty() && m.budget.last().distribution == QLatin1String(kCmcDistribution);
        EXPECT_EQ(line, c.held);
        EXPECT_EQ(m.budget.size(), without.budget.size() + (c.held ? 1 : 0));
        // The TUR and the conformity follow the U stated.
        ASSERT_TRUE(m.tur);
        // Worked out again from the row's final U. In the first case 0.0416 / 400 uV = 104, where
        // the budget alone gave 189; a ratio left from before the CMC would fail here.
        EXPECT_NEAR(*m.tur, *TestUncertaintyRatio(m), *m.tur * 1e-9);
        EXPECT_EQ(m.conforms, Conformity(m, DecisionRule::GuardedAcceptance));
        if (c.held) {
            EXPECT_GT(*m.uncertainty, *without.uncertainty);
            EXPECT_LT(*m.tur, *without.tur);
            EXPECT_TRUE(m.budget.last().source.contains(QLatin1String("CMC"))) << m.budget.last().source.toStdString();
        } else {
            // Exact equality: a CMC that does not apply must leave the numbers untouched, not
            // recompute them to nearly the same.
            EXPECT_EQ(m.uncertainty, without.uncertainty);
            EXPECT_EQ(m.tur, without.tur);
        }
    }
}

// Covers an unknown function, a range in the wrong order or not numeric, a negative accuracy, and
// too many, too few or blank values. A bad entry costs that entry alone.
TEST(Uncertainty, ABadCmcEntryIsRefusedAndNamed)
{
    const struct
    {
        const char *entry;
        const char *why;
    } cases[] = {
        {"resistance, 0, 10, 1", "\"resistance\" is no function (DC voltage, frequency, amplitude or flatness)"},
        {"DC voltage, 10, 1, 0.01", "the range \"10 to 1\" is no span (two numbers, 0 or more, low first)"},
        {"DC voltage, 0, ten, 0.01", "the range \"0 to ten\" is no span (two numbers, 0 or more, low first)"},
        {"frequency, 0, 1, -2", "\"-2\" is no accuracy (a number, 0 or more)"},
        {"frequency, 0, 1, 0.1, 3", "frequency takes a low, a high and one accuracy"},
        {"DC voltage, 0, 1", "DC voltage takes a low, a high, a percent and a floor in volts"},
        {"amplitude, 0, 1, ", "no accuracy entered"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        QStringList problems;
        // The good entry comes after the bad one, so reading has to go on past the error to find
        // it.
        const QList<LaboratoryCmc> cmc =
            LaboratoryCmc::readAll(QLatin1String(c.entry) + QStringLiteral("; flatness, 0, 1, 0.5"), &problems);
        // The good entry beside it stands; the bad one gives no CMC.
        ASSERT_EQ(cmc.size(), 1);
        EXPECT_EQ(cmc[0].function, StandardFunction::Flatness);
        ASSERT_EQ(problems.size(), 1);
        // The message quotes the entry without its outer spaces, so the amplitude entry ends in
        // its comma. Passing both texts in one arg call keeps a percent sign in the first from
        // being taken as a place for the second.
        EXPECT_EQ(problems[0], QStringLiteral("entry \"%1\": %2").arg(QString::fromLatin1(c.entry).trimmed(), QLatin1String(c.why)));
    }
}
