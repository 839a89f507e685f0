// A graded row's expanded uncertainty, test uncertainty ratio and conformity, against sums done by hand.
#include "results/Uncertainty.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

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
    StandardAccuracy a;
    for (const auto &[field, value] : entered)
        a.*field = value;
    return a;
}

StandardAccuracy dc(double percent, double floor)
{
    return accuracy({{&StandardAccuracy::dcPercent, percent}, {&StandardAccuracy::dcFloor, floor}});
}

} // namespace

TEST(Uncertainty, ExpandedUncertaintyAndRatioAsComputedByHand)
{
    const QString calibrator = QStringLiteral("calibrator");
    const QString calGen = QStringLiteral("calibration generator");
    const QString generator = QStringLiteral("generator");
    const struct
    {
        const char *name;
        RecordStandard standard;
        RecordMeasurement row;
        double u;     // expanded, k = 2, rounded up to two digits
        double tur;
        int components;
    } cases[] = {
        // 0.02 % of 350 mV + 10 uV = 80 uV: 80u/sqrt3 = 46.19 uV; resolution 100 uV: 28.87 uV; U = 2 x 54.47 uV.
        {"DC level, two limits", standard(calibrator, dc(0.02, 1e-5)),
         row(LimitKind::TwoSided, 0.3292, 0.3708, 0.35, 0.351,
             {calibrator, StandardFunction::DcVoltage, {0.35}, 1e-4, 1, {}}),
         1.1e-4, 0.0416 / 2.2e-4, 2},
        // A difference of readings at +350 mV and -350 mV: two points, two readings; U = 2 x 77.03 uV.
        {"DC difference of two levels", standard(calibrator, dc(0.02, 1e-5)),
         row(LimitKind::TwoSided, 0.6792, 0.7208, 0.7, 0.7, {calibrator, StandardFunction::DcVoltage, {0.35, -0.35}, 1e-4, 2, {}}),
         1.6e-4, 0.0416 / 3.2e-4, 3},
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
        // Four readings 1.0, 1.2, 0.8, 1.0 V: s = 163.3 mV, of the mean 81.65 mV; 1 % of 1 V: 5.774 mV; U = 2 x 81.85 mV.
        {"spread of repeated readings", standard(calibrator, dc(1.0, 0)),
         row(LimitKind::TwoSided, 0.5, 1.5, 1.0, 1.0, {calibrator, StandardFunction::DcVoltage, {1.0}, std::nullopt, 1, {1.0, 1.2, 0.8, 1.0}}),
         0.17, 1.0 / 0.34, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordMeasurement m = c.row;
        AssessRow(m, {c.standard}, DecisionRule::SimpleAcceptance);
        ASSERT_TRUE(m.uncertainty) << m.noUncertainty.toStdString();
        EXPECT_NEAR(*m.uncertainty, c.u, c.u * 1e-9);
        ASSERT_TRUE(m.tur);
        EXPECT_NEAR(*m.tur, c.tur, c.tur * 1e-9);
        EXPECT_EQ(m.budget.size(), c.components);
        EXPECT_TRUE(m.budget[0].source.startsWith(c.standard.role)) << m.budget[0].source.toStdString();
        EXPECT_EQ(m.budget[0].distribution, "rectangular");
        EXPECT_TRUE(m.noUncertainty.isEmpty());
    }
}

TEST(Uncertainty, NothingIsGuessedWhereTheBudgetIsIncomplete)
{
    const RowReference dcAt1V{QStringLiteral("calibrator"), StandardFunction::DcVoltage, {1.0}, 1e-4, 1, {}};
    const RecordStandard noAccuracy = standard(QStringLiteral("calibrator"), {});
    const RecordStandard timeOnly = standard(QStringLiteral("calibrator"), accuracy({{&StandardAccuracy::frequencyPpm, 1}}));
    const struct
    {
        const char *name;
        QList<RecordStandard> standards;
        RecordMeasurement row;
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
        EXPECT_TRUE(m.budget.isEmpty());
        EXPECT_EQ(m.noUncertainty, QLatin1String(c.reason));
    }
    RecordMeasurement unread = row(LimitKind::TwoSided, 0.9, 1.1, 1.0, 1.0, dcAt1V, "");
    unread.measured.reset();
    AssessRow(unread, {standard(QStringLiteral("calibrator"), dc(1, 0))}, DecisionRule::SimpleAcceptance);
    EXPECT_EQ(unread.noUncertainty, "no reading");
    EXPECT_FALSE(unread.conforms);
}

TEST(Uncertainty, ConformityUnderEachDecisionRule)
{
    const auto band = [](double measured, const char *verdict, std::optional<double> u) {
        RecordMeasurement m = row(LimitKind::TwoSided, 0.99, 1.01, 1.0, measured, {}, verdict);
        m.uncertainty = u;
        return m;
    };
    RecordMeasurement atLeast = row(LimitKind::AtLeast, 0.42, std::nullopt, 0.6, 0.425, {});
    atLeast.uncertainty = 0.0096;
    RecordMeasurement count = row(LimitKind::Count, 1, std::nullopt, std::nullopt, 2, {});
    const struct
    {
        const char *name;
        RecordMeasurement row;
        std::optional<bool> simple;
        std::optional<bool> guarded;
    } cases[] = {
        {"well inside", band(1.0, "PASS", 0.002), true, true},
        {"inside the limits, within U of one", band(1.0085, "PASS", 0.002), true, false},
        {"on the narrowed limit", band(1.008, "PASS", 0.002), true, true},
        {"beyond a limit", band(1.02, "FAIL", 0.002), false, false},
        {"no U", band(1.0, "PASS", std::nullopt), true, std::nullopt},
        {"no verdict", band(1.0, "", 0.002), std::nullopt, std::nullopt},
        {"one limit, within U of it", atLeast, true, false},
        {"a count stands as graded", count, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Conformity(c.row, DecisionRule::SimpleAcceptance), c.simple);
        EXPECT_EQ(Conformity(c.row, DecisionRule::GuardedAcceptance), c.guarded);
    }
}

TEST(Uncertainty, RoundedUpToTwoSignificantDigits)
{
    const struct
    {
        double value;
        double rounded;
    } cases[] = {{0.004213, 0.0043}, {0.0043, 0.0043}, {1.0, 1.0}, {1.01, 1.1}, {9.96, 10.0}, {123456, 130000}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_NEAR(RoundedUp(c.value), c.rounded, c.rounded * 1e-12) << c.value;
}
