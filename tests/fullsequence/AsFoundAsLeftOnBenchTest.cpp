// As found and as left on the simulated bench: the nine tests, the self calibration, the nine tests again,
// in one record with each test's phase.
#include "program/MainProgram.h"
#include "report/LogFile.h"
#include "runner/AsFoundAsLeft.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"
#include "station/AppState.h"
#include "station/RunRecord.h"
#include "station/RunRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Starts the program in automatic mode with a log to be made when the command offers it.
void startWithLog(BenchStation &b)
{
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    b.op().queueAnswer(6);
    FormActivate(b.station());
    b.forms().queueLogFile({QStringLiteral("b0100"), QStringLiteral("AFAL"), QStringLiteral("Ann"), QString()});
}

// The display's lines from the first that starts with from up to the next that starts with to.
QStringList between(const QStringList &lines, const QString &from, const QString &to)
{
    qsizetype first = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(from)) {
            first = i;
            break;
        }
    if (first < 0)
        return {};
    qsizetype last = first + 1;
    while (last < lines.size() && (to.isEmpty() || !lines[last].startsWith(to)))
        ++last;
    return lines.mid(first, last - first);
}

bool anyStartsWith(const QStringList &lines, const QString &start)
{
    return std::any_of(lines.begin(), lines.end(), [&start](const QString &line) { return line.startsWith(start); });
}

TEST(AsFoundAsLeftOnBench, BothPassesInOneRecordWithTheSelfCalibrationBetween)
{
    BenchStation b(QStringLiteral("auto"));
    startWithLog(b);
    Station &station = b.station();
    // The record as the self calibration begins.
    qsizetype testsBeforeSelfCal = -1;
    const auto selfCal = station.tests.SelfCalProcedure;
    station.tests.SelfCalProcedure = [&testsBeforeSelfCal, selfCal](Station &s) {
        testsBeforeSelfCal = s.results.record().tests.size();
        selfCal(s);
    };

    AsFoundAsLeft(station);
    EXPECT_EQ(b.op().questions().last().text, QStringLiteral("Full Sequence Passed."));
    EXPECT_FALSE(station.tests.SequenceActive);

    const RunRecord &record = station.results.record();
    ASSERT_EQ(record.tests.size(), 18);
    EXPECT_EQ(testsBeforeSelfCal, 9);
    EXPECT_TRUE(record.selfCalibrationPassed);
    EXPECT_EQ(record.sequenceVerdict, RunState::Passed);
    for (qsizetype i = 0; i < record.tests.size(); ++i) {
        const RecordTest &test = record.tests[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(test.name, station.app.TestNames[static_cast<size_t>(i % 9 + 1)]);
        EXPECT_EQ(test.phase, i < 9 ? QStringLiteral("as found") : QStringLiteral("as left"));
        EXPECT_EQ(test.verdict, TestVerdict::Pass);
    }

    // Each pass shows every test's heading and rows under its own heading.
    const QStringList shown = b.view().lines();
    const QStringList asFound = between(shown, QStringLiteral("AS FOUND - "), QStringLiteral("AS FOUND: PASSED."));
    const QStringList asLeft = between(shown, QStringLiteral("AS LEFT - "), QString());
    for (int test = 1; test <= 9; ++test) {
        const QString heading = station.app.TestNames[static_cast<size_t>(test)] + QStringLiteral(" - ");
        EXPECT_TRUE(anyStartsWith(asFound, heading)) << heading.toStdString();
        EXPECT_TRUE(anyStartsWith(asLeft, heading)) << heading.toStdString();
    }
    EXPECT_GE(asFound.filter(QStringLiteral("PASS")).size(), 40);
    EXPECT_EQ(asFound.filter(QStringLiteral("PASS")).size(), asLeft.filter(QStringLiteral("PASS")).size());

    // A test after the command carries no phase.
    station.tests.TestProcedures[1](station);
    ASSERT_EQ(record.tests.size(), 19);
    EXPECT_EQ(record.tests.last().phase, QString());

    // The log holds what the display showed, both passes with their headings.
    const QStringList afterwards = b.view().lines();
    ShutLogFile(station);
    b.forms().queueOpenLog(QStringLiteral("AFAL"));
    AppendLogFile(station);
    const QStringList imported = b.view().lines();
    ASSERT_GE(imported.size(), 200);
    EXPECT_EQ(imported, afterwards.mid(afterwards.size() - imported.size()));
    EXPECT_TRUE(imported.contains(QStringLiteral("AS FOUND: PASSED.")));
    EXPECT_TRUE(anyStartsWith(imported, QStringLiteral("AS LEFT - ")));
}

TEST(AsFoundAsLeftOnBench, AStopInTheAsFoundPassEndsTheCommandUnadjusted)
{
    BenchStation b(QStringLiteral("auto"));
    startWithLog(b);
    Station &station = b.station();
    bool selfCalRan = false;
    station.tests.SelfCalProcedure = [&selfCalRan](Station &) { selfCalRan = true; };
    // "Exit Test" pressed 20 s into the second test, after its first rows.
    const auto gain = station.tests.TestProcedures[2];
    station.tests.TestProcedures[2] = [&b, gain](Station &s) {
        b.clock().schedule(b.clock().now() + 20, [&s] { s.tests.TestAborted = true; });
        gain(s);
    };

    AsFoundAsLeft(station);
    EXPECT_FALSE(selfCalRan);
    EXPECT_EQ(b.op().questions().last().text,
              QStringLiteral("Test Sequence Terminated by Operator.\nFull Sequence Terminated."));
    EXPECT_FALSE(station.tests.SequenceActive);
    const RunRecord &record = station.results.record();
    ASSERT_EQ(record.tests.size(), 2);
    EXPECT_EQ(record.tests[0].phase, QStringLiteral("as found"));
    EXPECT_EQ(record.tests[1].phase, QStringLiteral("as found"));
    EXPECT_EQ(record.tests[1].verdict, TestVerdict::Stopped);
    EXPECT_FALSE(record.selfCalibrationRan);
    EXPECT_EQ(record.sequenceVerdict, RunState::Incomplete);
    EXPECT_TRUE(b.view().lines().filter(QStringLiteral("AS LEFT")).isEmpty());
    EXPECT_TRUE(b.view().lines().filter(QStringLiteral("AS FOUND:")).isEmpty());
    EXPECT_EQ(station.results.phase(), QString());
}

} // namespace
