// The progress of a full sequence on the simulated bench: which test of how many runs, and a time
// left that holds against the simulated time the sequence actually took.
#include "program/MainProgram.h"
#include "program/RunProgress.h"
#include "runner/FullSequence.h"
#include "runner/AsFoundAsLeft.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pairs a report with the simulated clock reading when it arrived, so its estimate can later be
// held against the time the command really had left.
struct Seen
{
    RunProgress::Report report;
    double at;
};

// Start-up comes first and the reporter is in place before commandBegins, so the list holds the
// reports from the command's beginning on, in order of arrival.
QList<Seen> runWithProgress(BenchStation &b, const QString &command, RunProgress &progress)
{
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    b.op().queueAnswer(6);
    FormActivate(b.station());
    progress.install();
    QList<Seen> seen;
    progress.setReporter([&](const RunProgress::Report &r) { seen.append({r, b.clock().now()}); });
    progress.commandBegins(command);
    b.op().setRule([](const ScriptedOperator::Question &q) {
        return q.title == QLatin1String("Log File") ? 7 : 0;
    });
    if (command == QLatin1String("FSeq"))
        FSeq(b.station());
    else
        AsFoundAsLeft(b.station());
    progress.commandEnds();
    return seen;
}

} // namespace

TEST(ProgressOnBench, EachStepNumberedAndTheTimeLeftWithinATenthOfWhatWasLeft)
{
    for (const char *command : {"FSeq", "AsFoundAsLeft"}) {
        SCOPED_TRACE(command);
        BenchStation b;
        RunProgress progress(b.station());
        const double started = b.clock().now();
        const QList<Seen> seen = runWithProgress(b, QLatin1String(command), progress);
        const double ended = b.clock().now();
        const QList<int> steps = RunProgress::stepsOf(QLatin1String(command));
        // The loop below indexes both lists with i, so a missing or extra report has to stop the
        // test here.
        ASSERT_EQ(seen.size(), steps.size());
        // Counts tests only: the self calibration takes a place in the list but no number, which
        // is why the total is steps.size() - 1.
        int test = 0;
        for (qsizetype i = 0; i < seen.size(); ++i) {
            const RunProgress::Report &r = seen[i].report;
            if (steps[i] == RunProgress::kSelfCalibration) {
                EXPECT_EQ(r.statusText(), "Self calibration");
                continue;
            }
            ++test;
            EXPECT_EQ(r.test, test);
            EXPECT_EQ(r.tests, steps.size() - 1);
            EXPECT_EQ(r.statusText(), QStringLiteral("Test %1 of %2: %3").arg(test).arg(r.tests).arg(r.name));
            EXPECT_TRUE(r.consoleLine().startsWith(QStringLiteral("[%1/%2] %3, about ").arg(test).arg(r.tests).arg(r.name)))
                << r.consoleLine().toStdString();
        }
        // Index 3 shows where the calibration falls. In FSeq it is among the first four steps, so
        // the fourth report is test 3; in AsFoundAsLeft it comes later, so the fourth is test 4.
        EXPECT_EQ(seen[3].report.statusText(), QString(command) == "FSeq" ? "Test 3 of 9: Analog Bandwidth"
                                                                         : "Test 4 of 18: Delay Between Channels");
        // Three points: early, halfway, late.
        for (const qsizetype at : {qsizetype(2), seen.size() / 2, seen.size() - 2}) {
            // The tolerance shrinks with the run: 600 s left allows 60 s of error, 60 s left only
            // 6 s. FSeq's ten steps are sampled at indices 2, 5 and 8.
            const double left = ended - seen[at].at;
            EXPECT_NEAR(seen[at].report.secondsLeft, left, left * 0.1) << "at step " << at;
            EXPECT_GT(seen[at].report.done, 0.0);
            EXPECT_LT(seen[at].report.done, 1.0);
        }
        EXPECT_LT(seen.front().report.done, seen.back().report.done);
        // The start time was taken before start-up, so any simulated time that start-up uses also
        // has to fit in this tenth.
        EXPECT_NEAR(seen.front().report.secondsLeft, ended - started, (ended - started) * 0.1);
    }
}
