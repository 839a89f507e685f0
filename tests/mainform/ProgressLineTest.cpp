// The progress beneath the display: hidden until the command's first step, then the step, the bar and
// a time left that the steps done correct (a bench twice as slow as the table is expected twice as slow).
#include "program/RunProgress.h"
#include "program/ui/ProgressLine.h"
#include "station/TestCatalogue.h"
#include "support/SimStation.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

TEST(ProgressLine, ShowsTheStepAndATimeLeftCorrectedByTheStepsDone)
{
    SimStation s;
    Station &station = s.station();
    NameTests(station);
    ProgressLine line;
    RunProgress progress(station, 2.0);  // simulated time twice as fast as real time
    QList<RunProgress::Report> seen;
    // Each test takes twice its table time.
    for (int i = 1; i <= TestState::kTestCount; ++i)
        station.tests.TestProcedures[static_cast<size_t>(i)] = [&seen, &progress, &line, i](Station &st) {
            seen.append(progress.report());
            line.refresh();
            if (i == 3) {
                EXPECT_FALSE(line.isHidden());
                EXPECT_EQ(line.RunningTest->text(), "Test 3 of 9: Analog Bandwidth");
                EXPECT_EQ(line.TimeLeft->text(), seen.last().timeLeftText());
                EXPECT_GT(line.CommandProgress->value(), 0);
            }
            st.clock().wait(2.0 * RunProgress::expectedSeconds(i));
        };
    progress.install();
    line.follow(&progress);
    progress.commandBegins(QStringLiteral("FSeq"));
    line.refresh();
    EXPECT_TRUE(line.isHidden());
    for (int i = 1; i <= TestState::kTestCount; ++i)
        station.tests.TestProcedures[static_cast<size_t>(i)](station);
    progress.commandEnds();
    line.refresh();
    EXPECT_TRUE(line.isHidden());

    ASSERT_EQ(seen.size(), TestState::kTestCount);
    // No self calibration ran: the first test is the first step seen, and its estimate is the table's.
    double table = 0;
    for (int i = 1; i <= TestState::kTestCount; ++i)
        table += RunProgress::expectedSeconds(i);
    EXPECT_NEAR(seen[0].secondsLeft, table / 2.0, 1e-6);
    // From the second test on, what is left is expected at the pace seen: twice the table, in real seconds.
    for (int i = 2; i <= TestState::kTestCount; ++i) {
        double ahead = 0;
        for (int j = i; j <= TestState::kTestCount; ++j)
            ahead += RunProgress::expectedSeconds(j);
        EXPECT_NEAR(seen[i - 1].secondsLeft, 2.0 * ahead / 2.0, 1e-6) << "test " << i;
        EXPECT_EQ(seen[i - 1].test, i);
        EXPECT_GT(seen[i - 1].done, seen[i - 2].done);
    }
}
