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

QJsonObject jsonOf(const RunRecord &r)
{
    return QJsonDocument::fromJson(RecordToJson(r)).object();
}

TEST(RecordMargin, PercentOfTheToleranceOrOfTheOneSidedLimit)
{
    const struct
    {
        const char *name;
        std::optional<double> low, high, measured;
        std::optional<double> margin;
    } cases[] = {
        {"centre", 0.9, 1.1, 1.0, 0.0},
        {"at the high limit", 0.9, 1.1, 1.1, 100.0},
        {"half way down", 0.9, 1.1, 0.95, 50.0},
        {"outside", -2.0, 2.0, -3.0, 150.0},
        {"no reading", 0.9, 1.1, std::nullopt, std::nullopt},
        {"no width", 1.0, 1.0, 1.0, std::nullopt},
        {"low limit only, inside", 70.0, std::nullopt, 105.0, 50.0},
        {"low limit only, outside", 70.0, std::nullopt, 63.0, -10.0},
        {"high limit only", std::nullopt, 2.0, 1.0, 50.0},
        {"one-sided limit of zero", 0.0, std::nullopt, 1.0, std::nullopt},
        {"no limit", std::nullopt, std::nullopt, 1.0, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordMeasurement m;
        m.low = c.low;
        m.high = c.high;
        m.measured = c.measured;
        const auto margin = m.margin();
        ASSERT_EQ(margin.has_value(), c.margin.has_value());
        if (margin) {
            EXPECT_NEAR(*margin, *c.margin, 1e-9);
        }
    }
}

TEST(RecordJson, CarriesTheDocumentedKeysWithNullsWhereNothingWasKnown)
{
    const RunRecord r = sampleRecord();
    const QJsonObject root = jsonOf(r);
    for (const char *key : {"schema", "program", "station", "run", "scope", "bench", "selfCalibration", "tests",
                            "sequenceVerdict"})
        EXPECT_TRUE(root.contains(QLatin1String(key))) << key;
    EXPECT_EQ(root["schema"].toInt(), 1);
    EXPECT_EQ(root["program"]["version"].toString(), "2.0.4");
    EXPECT_EQ(root["run"]["start"].toString(), "2026-03-14T09:26:53.000Z");
    EXPECT_EQ(root["bench"].toArray().at(1)["role"].toString(), "calibrator");
    const QJsonObject test = root["tests"].toArray().at(0).toObject();
    EXPECT_EQ(test["verdict"].toString(), "FAIL");
    const QJsonArray rows = test["measurements"].toArray();
    ASSERT_EQ(rows.size(), 3);
    for (const char *key : {"labels", "low", "high", "measured", "unit", "verdict", "margin", "line"})
        EXPECT_TRUE(rows.at(0).toObject().contains(QLatin1String(key))) << key;
    EXPECT_NEAR(rows.at(1)["margin"].toDouble(), 200.0, 1e-6);
    EXPECT_TRUE(rows.at(2)["measured"].isNull());
    EXPECT_TRUE(rows.at(2)["high"].isNull());
    EXPECT_TRUE(rows.at(2)["verdict"].isNull());
    EXPECT_TRUE(rows.at(2)["margin"].isNull());

    RunRecord plain = r;
    plain.selfCalibrationRan = false;
    plain.sequenceVerdict.clear();
    plain.tests[1].verdict.clear();
    const QJsonObject none = jsonOf(plain);
    EXPECT_TRUE(none["selfCalibration"].isNull());
    EXPECT_TRUE(none["sequenceVerdict"].isNull());
    EXPECT_TRUE(none["tests"].toArray().at(1)["verdict"].isNull());
}

TEST(RecordJson, ReadsBackWhatItWrote)
{
    RunRecord r = sampleRecord();
    r.tests[0].measurements[0].measured = std::nan("");   // no number JSON can carry: null
    QString error;
    const auto back = RecordFromJson(RecordToJson(r), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(RecordToJson(*back), RecordToJson(r));
    EXPECT_FALSE(back->tests[0].measurements[0].measured);
    EXPECT_EQ(back->start, r.start);
    EXPECT_EQ(back->compensationFiles[0].modified, r.compensationFiles[0].modified);

    for (const QByteArray &bad : {QByteArray("{"), QByteArray("[]"), QByteArray("{\"schema\": 99, \"run\": {\"id\": \"x\"}}"),
                                  QByteArray("{\"schema\": 1, \"run\": {}}"), QByteArray(1000, '\xff')}) {
        error.clear();
        EXPECT_FALSE(RecordFromJson(bad, &error)) << bad.left(40).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

struct JunitCase
{
    QString name;
    QString outcome;   // the child element, "" for a pass
    QString text;
};

TEST(JunitReport, OneSuiteOneCasePerTestWithTheFailingRows)
{
    RunRecord r = sampleRecord();
    RecordTest unverified;
    unverified.name = QStringLiteral("Bandwidth");
    RecordTest passed;
    passed.name = QStringLiteral("Delta Time Measuremant");
    passed.verdict = QStringLiteral("PASS");
    r.tests << unverified << passed;
    QXmlStreamReader xml(JunitReport(r));
    QString suite;
    QStringList properties;
    QList<JunitCase> cases;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("testsuite"))
            suite = xml.attributes().value("name").toString();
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
    ASSERT_EQ(cases.size(), 4);
    EXPECT_EQ(cases[0].outcome, "failure");
    EXPECT_EQ(cases[0].text, r.tests[0].measurements[1].line);   // the failing row only
    EXPECT_EQ(cases[1].outcome, "error");
    EXPECT_EQ(cases[2].outcome, "skipped");
    EXPECT_EQ(cases[3].outcome, "");
    EXPECT_TRUE(properties.contains("scope.identification=TEK/TDS 420A,CF:91.1CT,FV:v1.1e"));
    EXPECT_TRUE(properties.contains("bench.calibrator.4=0.!"));
}

} // namespace
