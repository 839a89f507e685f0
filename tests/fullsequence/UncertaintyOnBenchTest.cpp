// What each graded row of a full sequence on the simulated bench rests on, the uncertainty the record
// gives it from the standards' accuracies, and its conformity under the lab's decision rule.
#include "runner/FullSequence.h"
#include "program/MainProgram.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"
#include "station/AppState.h"
#include "station/RunRecord.h"
#include "station/RunRecorder.h"
#include "station/TestState.h"
#include "station/Laboratory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace {

constexpr int kYes = 6;
constexpr int kOffsetTest = 1;
constexpr int kDcGainTest = 2;
constexpr int kBandwidthTest = 3;
constexpr int kChannelDelayTest = 4;
constexpr int kDeltaTimeTest = 5;
constexpr int kSampleRateTest = 6;
constexpr int kTriggerLevelTest = 7;
constexpr int kTriggerSensitivityTest = 8;
constexpr int kProbeCompTest = 9;

// Accuracies large enough that every budget has a visible standard's part.
StandardAccuracy everyFunction()
{
    StandardAccuracy a;
    a.dcPercent = 0.1;
    a.dcFloor = 1e-5;
    a.frequencyPpm = 2;
    a.amplitudePercent = 0.25;
    a.flatnessPercent = 3;
    return a;
}

// The program started on the bench (automatic mode accepted where it is offered), the standards given
// the accuracies, the lab's rule set, then the full sequence.
void runSequence(BenchStation &b, const std::function<StandardAccuracy(const QString &role)> &accuracyOf,
                 DecisionRule rule = DecisionRule::SimpleAcceptance)
{
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    b.op().queueAnswer(kYes);
    FormActivate(b.station());
    for (RecordStandard &s : b.station().results.record().standards)
        s.accuracy = accuracyOf(s.role);
    b.station().lab.decisionRule = rule;
    b.forms().queueLogFile({QStringLiteral("b0100"), QStringLiteral("SEQ"), QStringLiteral("Ann"), QString()});
    FSeq(b.station());
}

// The test number of a record's test, by its catalogue name.
int testNumber(const BenchStation &b, const RecordTest &test)
{
    for (int n = 1; n <= TestState::kTestCount; ++n)
        if (b.station().app.TestNames[static_cast<size_t>(n)] == test.name)
            return n;
    return 0;
}

// What the rows of a test rest on: the standard, the values it applied (from the row and its place in
// the test) and how many readings make the row's value.
struct Resting
{
    const char *role;
    StandardFunction function;
    std::function<QList<double>(const RecordMeasurement &, qsizetype row)> points;
    int readings;
};

const std::map<int, Resting> &restingByTest()
{
    const auto nominal = [](const RecordMeasurement &m, qsizetype) { return QList<double>{*m.nominal}; };
    const auto reading = [](const RecordMeasurement &m, qsizetype) { return QList<double>{*m.measured}; };
    const auto bothLevels = [](const RecordMeasurement &, qsizetype) { return QList<double>{0.35, -0.35}; };
    // The TDS 420A's three delays, one row each.
    const auto delayTime = [](const RecordMeasurement &, qsizetype row) {
        return QList<double>{QList<double>{1e-5, 1e-4, 1e-3}.value(row)};
    };
    static const std::map<int, Resting> table{
        {kOffsetTest, {"calibrator", StandardFunction::DcVoltage, nominal, 1}},
        {kDcGainTest, {"calibrator", StandardFunction::DcVoltage, bothLevels, 2}},
        {kBandwidthTest, {"generator", StandardFunction::Flatness, reading, 2}},
        {kChannelDelayTest, {"calibration generator", StandardFunction::Frequency, reading, 1}},
        {kDeltaTimeTest, {"calibration generator", StandardFunction::Frequency, nominal, 1}},
        {kSampleRateTest, {"calibration generator", StandardFunction::Frequency, delayTime, 2}},
        {kTriggerLevelTest, {"calibrator", StandardFunction::DcVoltage, nominal, 1}},
        {kProbeCompTest, {"calibration generator", StandardFunction::Amplitude, nominal, 2}},
    };
    return table;
}

bool isProbeFrequency(const RecordMeasurement &m)
{
    return m.labels == QStringList{QStringLiteral("FREQUENCY")};
}

// Every graded row of a test resting on a standard names it with the values it applied, and has U, a
// TUR and a budget that starts with it; the counts and the probe compensator's frequency have none and
// say why.
TEST(UncertaintyOnBench, EveryRowRestingOnAStandardHasItsUncertainty)
{
    BenchStation b(QStringLiteral("auto"));
    runSequence(b, [](const QString &) { return everyFunction(); });
    const QList<RecordTest> &tests = b.station().results.record().tests;
    ASSERT_EQ(tests.size(), TestState::kTestCount);
    for (const RecordTest &test : tests) {
        const int n = testNumber(b, test);
        ASSERT_FALSE(test.measurements.isEmpty()) << test.name.toStdString();
        for (qsizetype i = 0; i < test.measurements.size(); ++i) {
            const RecordMeasurement &m = test.measurements[i];
            SCOPED_TRACE(m.line.toStdString());
            ASSERT_EQ(m.verdict, RowVerdict::Pass);
            if (n == kTriggerSensitivityTest || (n == kProbeCompTest && isProbeFrequency(m))) {
                EXPECT_TRUE(m.reference.role.isEmpty());
                EXPECT_FALSE(m.uncertainty);
                EXPECT_FALSE(m.tur);
                EXPECT_TRUE(m.budget.isEmpty());
                EXPECT_FALSE(m.noUncertainty.isEmpty());
                continue;
            }
            const Resting &resting = restingByTest().at(n);
            EXPECT_EQ(m.reference.role, resting.role);
            EXPECT_EQ(m.reference.function, resting.function);
            EXPECT_EQ(m.reference.points, resting.points(m, i));
            EXPECT_EQ(m.reference.readings, resting.readings);
            EXPECT_TRUE(m.reference.resolution && *m.reference.resolution > 0);
            ASSERT_TRUE(m.uncertainty) << m.noUncertainty.toStdString();
            EXPECT_GT(*m.uncertainty, 0);
            EXPECT_TRUE(m.tur);
            ASSERT_FALSE(m.budget.isEmpty());
            EXPECT_TRUE(m.budget.first().source.startsWith(QLatin1String(resting.role) + QLatin1Char(' ')
                                                           + StandardFunctionName(resting.function)))
                << m.budget.first().source.toStdString();
            EXPECT_EQ(m.conforms, true);
        }
    }
    // The channel delay is the mean of ten readings of one edge: their spread enters, and their mean
    // is the row's value.
    for (const RecordMeasurement &m : tests[kChannelDelayTest - 1].measurements) {
        ASSERT_EQ(m.reference.repeats.size(), 10);
        double sum = 0;
        for (const double r : m.reference.repeats)
            sum += r;
        EXPECT_NEAR(sum / 10, *m.measured, 1e-15);
    }
}

// A standard whose accuracy the lab did not enter gives its rows no U, and they say so, while the rows
// on the others keep theirs; on the manual bench no standard is on the bus and every row says so.
TEST(UncertaintyOnBench, RowsWithoutTheirStandardsAccuracyOrInstrumentSayWhy)
{
    {
        BenchStation b(QStringLiteral("auto"));
        runSequence(b, [](const QString &role) {
            return role == QLatin1String("generator") ? StandardAccuracy{} : everyFunction();
        });
        const QList<RecordTest> &tests = b.station().results.record().tests;
        ASSERT_EQ(tests.size(), TestState::kTestCount);
        for (const RecordMeasurement &m : tests[kBandwidthTest - 1].measurements) {
            SCOPED_TRACE(m.line.toStdString());
            EXPECT_FALSE(m.uncertainty);
            EXPECT_TRUE(m.noUncertainty.contains(QLatin1String("no flatness accuracy for the generator")))
                << m.noUncertainty.toStdString();
        }
        for (const RecordMeasurement &m : tests[kDcGainTest - 1].measurements)
            EXPECT_TRUE(m.uncertainty) << m.line.toStdString();
    }
    BenchStation b(QStringLiteral("manual"));
    runSequence(b, [](const QString &) { return everyFunction(); });
    ASSERT_TRUE(b.station().results.record().standards.isEmpty());
    const QList<RecordTest> &tests = b.station().results.record().tests;
    ASSERT_EQ(tests.size(), TestState::kTestCount);
    for (const RecordTest &test : tests) {
        for (const RecordMeasurement &m : test.measurements) {
            if (m.reference.role.isEmpty())
                continue;
            SCOPED_TRACE(m.line.toStdString());
            EXPECT_FALSE(m.uncertainty);
            EXPECT_EQ(m.noUncertainty, QStringLiteral("no %1 was identified on the bench").arg(m.reference.role));
        }
    }
    // The manual form's rows rest on the same standards as the automatic form's.
    for (int n : {kOffsetTest, kDcGainTest, kBandwidthTest, kDeltaTimeTest, kTriggerLevelTest})
        for (const RecordMeasurement &m : tests[n - 1].measurements)
            EXPECT_EQ(m.reference.role, restingByTest().at(n).role) << m.line.toStdString();
    for (const RecordMeasurement &m : tests[kChannelDelayTest - 1].measurements)
        EXPECT_EQ(m.reference.role, "generator") << m.line.toStdString();
}

// CH 2 reads 4.5 mV high: at 1 mV/div and 1 V its offset row passes within 1 V +- 5 mV but lies in
// the band the calibrator's uncertainty (0.1 %, U = 1.2 mV) takes off the upper limit. Under guarded
// acceptance that row alone does not conform; under simple acceptance it does. Its verdict stays PASS.
TEST(UncertaintyOnBench, AReadingWithinUOfItsLimitPassesAndConformsOnlyUnderSimpleAcceptance)
{
    const struct
    {
        DecisionRule rule;
        bool conforms;
    } cases[] = {
        {DecisionRule::GuardedAcceptance, false},
        {DecisionRule::SimpleAcceptance, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(DecisionRuleName(c.rule).toStdString());
        BenchStation b(QStringLiteral("auto"), [](BenchProfile &p) { p.set("Scope", "CH2.OffsetError", "0.0045"); });
        runSequence(b, [](const QString &) { return everyFunction(); }, c.rule);
        const RunRecord &record = b.station().results.record();
        EXPECT_EQ(record.decisionRule, c.rule);
        ASSERT_EQ(record.tests.size(), TestState::kTestCount);
        int inTheBand = 0;
        for (const RecordTest &test : record.tests) {
            for (const RecordMeasurement &m : test.measurements) {
                SCOPED_TRACE(m.line.toStdString());
                EXPECT_EQ(m.verdict, RowVerdict::Pass);
                const bool degradedRow = m.labels == QStringList{"CH 2", "1 mV/div", "1.0000 V"};
                // A row without U (the probe compensator's frequency) has no statement under guarded
                // acceptance; none of the others fails to conform.
                if (!degradedRow) {
                    EXPECT_NE(m.conforms, std::optional<bool>(false));
                    continue;
                }
                ++inTheBand;
                ASSERT_TRUE(m.uncertainty && m.measured && m.high);
                EXPECT_GT(*m.measured, *m.high - *m.uncertainty);
                EXPECT_LE(*m.measured, *m.high);
                EXPECT_EQ(m.conforms, c.conforms);
            }
        }
        EXPECT_EQ(inTheBand, 1);
    }
}

} // namespace
