// The record's JSON and JUnit forms, and the margin of a row.
#include "results/JunitReport.h"
#include "results/RecordJson.h"
#include "results/SampleRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Parses the written bytes back, so the tests look at the file form and not at the record itself.
// Output that is not valid JSON gives an empty object here, which then fails the key checks.
QJsonObject jsonOf(const RunRecord &r)
{
    return QJsonDocument::fromJson(RecordToJson(r)).object();
}

TEST(RecordUsed, TheShareOfTheToleranceFromTheNominalWhereOneIsDefined)
{
    const std::nullopt_t none = std::nullopt;
    // The last column is the expected percentage: the distance from the nominal divided by the
    // distance from the nominal to the limit on that side. Half way down is (1.0 - 0.95) / (1.0 -
    // 0.9) = 50 %, and 0.63 against at least 0.7 is 0.37 / 0.3 = 123.3 %. A one-sided reading on
    // the good side of its nominal uses 0 %, not a negative share.
    const struct
    {
        const char *name;
        LimitKind kind;
        std::optional<double> low, high, nominal, measured;
        // Empty means that used() must give no value at all, which is not the same as 0 %: equal
        // limits would otherwise divide by zero.
        std::optional<double> used;
    } cases[] = {
        {"centre", LimitKind::TwoSided, 0.9, 1.1, 1.0, 1.0, 0.0},
        {"at the high limit", LimitKind::TwoSided, 0.9, 1.1, 1.0, 1.1, 100.0},
        {"half way down", LimitKind::TwoSided, 0.9, 1.1, 1.0, 0.95, 50.0},
        {"outside", LimitKind::TwoSided, -2.0, 2.0, 0.0, -3.0, 150.0},
        {"no reading", LimitKind::TwoSided, 0.9, 1.1, 1.0, none, none},
        {"no width", LimitKind::TwoSided, 1.0, 1.0, 1.0, 1.0, none},
        // The bandwidth test: at least 70 % of the reference amplitude; -1.9 dB is 0.8035 of it.
        {"at least, 1.9 dB down", LimitKind::AtLeast, 0.7, none, 1.0, 0.8035, 65.5},
        {"at least, on the limit", LimitKind::AtLeast, 0.7, none, 1.0, 0.7, 100.0},
        {"at least, beyond it", LimitKind::AtLeast, 0.7, none, 1.0, 0.63, 123.3},
        {"at least, above the nominal", LimitKind::AtLeast, 0.7, none, 1.0, 1.05, 0.0},
        {"at most", LimitKind::AtMost, none, 1.5, 1.0, 1.25, 50.0},
        {"one-sided without a nominal", LimitKind::AtLeast, 70.0, none, none, 105.0, none},
        {"a count", LimitKind::Count, 2.0, none, none, 2.0, none},
        {"no limit", LimitKind::None, none, none, none, 1.0, none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordMeasurement m;
        m.kind = c.kind;
        m.low = c.low;
        m.high = c.high;
        m.nominal = c.nominal;
        m.measured = c.measured;
        const auto used = m.used();
        // Whether a share exists is settled first, because the comparison below dereferences both
        // optionals.
        ASSERT_EQ(used.has_value(), c.used.has_value());
        if (used) {
            // The expected values are rounded to one decimal, so 0.37 / 0.3 = 123.33 has to match
            // 123.3.
            EXPECT_NEAR(*used, *c.used, 0.1);
        }
    }
}

TEST(RecordUsed, LimitsKeepTheDecimalsTheProgramGradedWith)
{
    // 1.005 in single precision is 1.00499999523...; the record keeps the decimal it stands for.
    const GradeLimits limits = LimitsOf(1.0f, 0.5f, 0);
    ASSERT_TRUE(limits.low && limits.high && limits.nominal);
    // The comparison is exact on purpose: a bound merely widened from float to double would differ
    // from 1.005 and fail. The second argument is a percentage of the first, so 0.5 % of 1.0 puts
    // the limits 0.005 to either side.
    EXPECT_EQ(*limits.high, 1.005);
    EXPECT_EQ(*limits.low, 0.995);
    EXPECT_EQ(*limits.nominal, 1.0);
    EXPECT_EQ(limits.kind, LimitKind::TwoSided);
    // A third argument of 0 gave two limits above; 1 and -1 both give a lower limit only. They
    // differ in the nominal: 1 leaves it empty, while -1 keeps the first argument as the nominal,
    // here 100.
    EXPECT_EQ(LimitsOf(2, 0, 1).kind, LimitKind::AtLeast);
    EXPECT_FALSE(LimitsOf(2, 0, 1).nominal);
    EXPECT_EQ(LimitsOf(100, 30, -1).kind, LimitKind::AtLeast);
    EXPECT_EQ(*LimitsOf(100, 30, -1).nominal, 100.0);
    EXPECT_EQ(DecimalOf(99.2504f), 99.2504);
}

TEST(RecordJson, CarriesTheDocumentedKeysWithNullsWhereNothingWasKnown)
{
    const RunRecord r = sampleRecord();
    const QJsonObject root = jsonOf(r);
    for (const char *key : {"schema", "program", "station", "run", "scope", "bench", "selfCalibration", "tests",
                            "sequenceVerdict"})
        EXPECT_TRUE(root.contains(QLatin1String(key))) << key;
    EXPECT_EQ(root["schema"].toInt(), 3);
    EXPECT_EQ(root["decisionRule"].toString(), "simple acceptance");
    EXPECT_EQ(root["program"]["version"].toString(), "2.0.4");
    EXPECT_EQ(root["run"]["start"].toString(), "2026-03-14T09:26:53.000Z");
    EXPECT_EQ(root["bench"].toArray().at(0)["role"].toString(), "calibrator");
    EXPECT_EQ(root["bench"].toArray().at(0)["name"].toString(), "Fluke 5100A/B");
    const QJsonObject test = root["tests"].toArray().at(0).toObject();
    EXPECT_EQ(test["verdict"].toString(), "FAIL");
    const QJsonArray rows = test["measurements"].toArray();
    ASSERT_EQ(rows.size(), 3);
    for (const char *key : {"labels", "kind", "low", "high", "nominal", "measured", "unit", "digits", "verdict", "used", "line",
                            "reference", "budget", "uncertainty", "noUncertainty", "tur", "conforms"})
        EXPECT_TRUE(rows.at(0).toObject().contains(QLatin1String(key))) << key;
    EXPECT_EQ(rows.at(1)["kind"].toString(), "two-sided");
    EXPECT_NEAR(rows.at(1)["used"].toDouble(), 200.0, 1e-6);
    EXPECT_TRUE(rows.at(2)["measured"].isNull());
    EXPECT_TRUE(rows.at(2)["high"].isNull());
    EXPECT_TRUE(rows.at(2)["verdict"].isNull());
    EXPECT_TRUE(rows.at(2)["used"].isNull());
    EXPECT_TRUE(rows.at(2)["uncertainty"].isNull());
    EXPECT_TRUE(rows.at(2)["conforms"].isNull());

    RunRecord plain = r;
    plain.selfCalibrationRan = false;
    plain.sequenceVerdict = RunState::None;
    plain.tests[1].verdict = TestVerdict::None;
    const QJsonObject none = jsonOf(plain);
    EXPECT_TRUE(none["selfCalibration"].isNull());
    EXPECT_TRUE(none["sequenceVerdict"].isNull());
    EXPECT_TRUE(none["tests"].toArray().at(1)["verdict"].isNull());
}

TEST(RecordJson, ReadsBackWhatItWrote)
{
    RunRecord r = assessedRecord();
    r.tests[0].measurements[0].measured = std::nan("");   // no number JSON can carry: null
    QString error;
    const auto back = RecordFromJson(RecordToJson(r), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(RecordToJson(*back), RecordToJson(r));
    EXPECT_FALSE(back->tests[0].measurements[0].measured);
    EXPECT_EQ(back->start, r.start);
    EXPECT_EQ(back->compensationFiles[0].modified, r.compensationFiles[0].modified);
    EXPECT_EQ(back->decisionRule, DecisionRule::GuardedAcceptance);
    EXPECT_EQ(back->standards[0].accuracy, r.standards[0].accuracy);
    EXPECT_EQ(back->tests[1].phase, "as left");
    EXPECT_EQ(back->tests[0].measurements[0].reference.repeats, r.tests[0].measurements[0].reference.repeats);

    for (const QByteArray &bad : {QByteArray("{"), QByteArray("[]"), QByteArray("{\"schema\": 99, \"run\": {\"id\": \"x\"}}"),
                                  QByteArray("{\"schema\": 1, \"run\": {}}"), QByteArray(1000, '\xff')}) {
        error.clear();
        EXPECT_FALSE(RecordFromJson(bad, &error)) << bad.left(40).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// One testcase element as the loop below collects it. It is appended with an empty outcome, which
// stays empty unless a failure, skipped or error child follows.
struct JunitCase
{
    QString name;
    QString outcome;   // the child element, "" for a pass
    QString text;
};

TEST(JunitReport, OneCasePerTestAndForTheSelfCalibrationAndTheSequenceNoneGreenWithoutAVerdict)
{
    RunRecord r = sampleRecord();
    RecordTest unverified;
    unverified.name = QStringLiteral("Bandwidth");
    RecordTest passed;
    passed.name = QStringLiteral("Delta Time Measuremant");
    passed.verdict = TestVerdict::Pass;
    r.tests << unverified << passed;
    QXmlStreamReader xml(JunitReport(r));
    QString suite;
    QStringList totals;
    QStringList properties;
    QList<JunitCase> cases;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("testsuite"))
            suite = xml.attributes().value("name").toString();
        if (name == QLatin1String("testsuite") || name == QLatin1String("testsuites"))
            totals << QStringLiteral("%1/%2/%3").arg(xml.attributes().value("tests"), xml.attributes().value("failures"),
                                                     xml.attributes().value("errors"));
        else if (name == QLatin1String("property"))
            properties << xml.attributes().value("name").toString() + "=" + xml.attributes().value("value").toString();
        else if (name == QLatin1String("testcase"))
            cases.append({xml.attributes().value("name").toString(), {}, {}});
        else if (name == QLatin1String("failure") || name == QLatin1String("skipped") || name == QLatin1String("error")) {
            cases.last().outcome = name.toString();
            cases.last().text = xml.readElementText();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(suite, "TDS 420A B010203");
    ASSERT_EQ(cases.size(), 6);
    EXPECT_EQ(cases[0].name, "Self Calibration");
    EXPECT_EQ(cases[0].outcome, "");
    EXPECT_EQ(cases[1].outcome, "failure");
    EXPECT_EQ(cases[1].text, r.tests[0].measurements[1].line);   // the failing row only
    EXPECT_EQ(cases[2].outcome, "error");   // stopped
    EXPECT_EQ(cases[3].outcome, "error");   // no verdict
    EXPECT_EQ(cases[4].outcome, "");
    EXPECT_EQ(cases[5].name, "Full Sequence");
    EXPECT_EQ(cases[5].outcome, "failure");
    EXPECT_EQ(totals, (QStringList{"6/2/2", "6/2/2"}));
    EXPECT_TRUE(properties.contains("scope.identification=TEK/TDS 420A,CF:91.1CT,FV:v1.1e"));
    EXPECT_TRUE(properties.contains("bench.calibrator.4=Fluke 5100A/B: 0.!"));

    // An incomplete sequence is an error, never a run that CI shows green.
    RunRecord incomplete = sampleRecord();
    incomplete.tests = {passed};
    incomplete.sequenceVerdict = RunState::Incomplete;
    const QByteArray report = JunitReport(incomplete);
    EXPECT_TRUE(report.contains("<testsuites tests=\"3\" failures=\"0\" errors=\"1\"")) << report.toStdString();
    EXPECT_TRUE(report.contains("message=\"Full Sequence Incomplete.\"")) << report.toStdString();

    // Under guarded acceptance a test passed as graded is green only when every row conforms; a test of
    // an as-found and as-left run is named with its phase.
    RunRecord guarded = sampleRecord();
    guarded.decisionRule = DecisionRule::GuardedAcceptance;
    RecordTest within = passed;
    within.phase = QStringLiteral("as left");
    within.measurements = {sampleRow(QStringLiteral("CH1"), 0.99, 1.01, 1.0095, QStringLiteral("PASS"))};
    within.measurements[0].conforms = false;
    RecordTest undecided = passed;
    undecided.measurements = {sampleRow(QStringLiteral("CH2"), 0.99, 1.01, 1.0, QStringLiteral("PASS"))};
    guarded.tests = {within, undecided};
    guarded.sequenceVerdict = RunState::None;
    const QByteArray strict = JunitReport(guarded);
    EXPECT_TRUE(strict.contains("name=\"Delta Time Measuremant (as left)\"")) << strict.toStdString();
    EXPECT_TRUE(strict.contains("<failure message=\"does not conform under guarded acceptance\">" + within.measurements[0].line.toUtf8()))
        << strict.toStdString();
    EXPECT_TRUE(strict.contains("<error message=\"not decided under guarded acceptance: a row without U\">"))
        << strict.toStdString();
}

} // namespace
