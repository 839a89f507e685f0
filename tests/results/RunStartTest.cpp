// A run's record starts when its command runs, not when the program started: on the bench, with the
// system's clock moving between the start-up and the first command, and across midnight.
#include "core/DataFolders.h"
#include "core/MessageFlags.h"
#include "program/Commands.h"
#include "program/MainProgram.h"
#include "results/RunResults.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"

#include <QDir>

#include <chrono>

#include <gtest/gtest.h>

TEST(RunStart, TheRecordOfEachRunStartsWithItsCommand)
{
    struct Case
    {
        const char *name;
        QDateTime startUp;
        QDateTime command;
    };
    const QDateTime evening(QDate(2027, 1, 4), QTime(23, 58, 4), Qt::UTC);
    const Case cases[] = {
        {"a command twenty minutes after the start-up", evening.addSecs(-1200), evening},
        {"the start-up before midnight, the command after it", evening, QDateTime(QDate(2027, 1, 5), QTime(0, 3, 0), Qt::UTC)},
    };
    for (const Case &c : cases) {
        QDir(DataFolder()).removeRecursively();
        SCOPED_TRACE(c.name);
        // The clocks outlive the station that reads them.
        QDateTime wall = c.startUp;
        double monotonic = 0;
        BenchStation b(QStringLiteral("auto"));
        b.station().results.setClocks([&wall] { return wall; }, [&monotonic] { return monotonic; });
        b.station().results.start();
        RegisterTests(b.station());
        FormLoad(b.station(), {});
        b.op().queueAnswer(MessageFlags::Yes);
        FormActivate(b.station());
        wall = c.command;
        monotonic = 100;
        CommandNamed(QStringLiteral("Offset"))(b.station());
        const RunRecord first = b.station().results.record();
        ASSERT_EQ(first.tests.size(), 1);
        EXPECT_EQ(first.start, c.command);
        EXPECT_EQ(first.start.date(), c.command.date());
        EXPECT_EQ(first.tests[0].start, c.command);

        // The window keeps each run when it ends; the next run's record starts with the next command.
        KeepRunRecord(b.station(), {});
        wall = c.command.addSecs(3600);
        CommandNamed(QStringLiteral("Gain"))(b.station());
        EXPECT_EQ(b.station().results.record().start, c.command.addSecs(3600));
        EXPECT_NE(b.station().results.record().runId, first.runId);
        // The kept run's courier has sent it before the station goes.
        ASSERT_TRUE(b.station().courier);
        EXPECT_TRUE(b.station().courier->waitUntil(RecordCourier::Clock::now() + std::chrono::seconds(30)));
    }
    QDir(DataFolder()).removeRecursively();
}
