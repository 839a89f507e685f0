// A run killed at any instant (SIGKILL: the program does nothing more) keeps every row it showed: the
// next start stores the run from its journal as interrupted, once, with its rows and no verdict it did not
// reach.
#include "ProgramRun.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <random>

#include <signal.h>

namespace {

// The full sequence in simulated time two thousand times real time: a second or two, so a kill
// at a random moment lands anywhere in it.
const QStringList kSequence{"--console", "--yes", "--overwrite", "--speed", "2000", "--run", "FSeq"};

QStringList column(const QString &databasePath, const QString &sql)
{
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal"));
        db.setDatabaseName(databasePath);
        QSqlQuery q(db);
        if (db.open() && q.exec(sql))
            while (q.next())
                values.append(q.value(0).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("journal"));
    return values;
}

QString databaseIn(const QTemporaryDir &home)
{
    return home.filePath("data/Osvanti PV/results.sqlite");
}

// The rows of the newest run, in the order they were measured.
QStringList newestRows(const QTemporaryDir &home)
{
    return column(databaseIn(home), "SELECT line FROM measurements WHERE run_id = (SELECT run_id FROM runs ORDER BY"
                                    " start_time DESC LIMIT 1) ORDER BY measurement_id");
}

// How many of rows (in order) the output shows.
qsizetype shownOf(const QStringList &rows, const QString &output)
{
    qsizetype shown = 0;
    qsizetype from = 0;
    for (const QString &row : rows) {
        const qsizetype at = output.indexOf(row, from);
        if (at < 0)
            break;
        from = at + row.size();
        ++shown;
    }
    return shown;
}

struct Killed
{
    QString output;
    qint64 runMs = 0;
};

Killed runAndKill(const QTemporaryDir &home, int afterMs)
{
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.path()));
    program.start(OSVANTI_PV_BINARY, kSequence);
    program.waitForStarted();
    program.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    program.waitForFinished(afterMs);
    if (program.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    program.waitForFinished(10000);
    return {QString::fromUtf8(program.readAllStandardOutput()), clock.elapsed()};
}

} // namespace

TEST(Journal, EveryRowShownBeforeAKillIsStoredOnceAtTheNextStart)
{
    // The whole sequence once, to know its rows and how long it takes.
    QTemporaryDir reference;
    const Killed whole = runAndKill(reference, 60000);
    const QStringList rows = newestRows(reference);
    ASSERT_GT(rows.size(), 50);
    ASSERT_EQ(shownOf(rows, whole.output), rows.size());

    QTemporaryDir home;
    std::mt19937 random(41);
    std::uniform_int_distribution<int> moment(0, static_cast<int>(whole.runMs * 11 / 10));
    int interrupted = 0;
    for (int kill = 0; kill < 20; ++kill) {
        const int afterMs = moment(random);
        SCOPED_TRACE(afterMs);
        const int runsBefore = static_cast<int>(column(databaseIn(home), "SELECT run_id FROM runs").size());
        const Killed killed = runAndKill(home, afterMs);
        const qsizetype shown = shownOf(rows, killed.output);
        // The next start keeps the killed run from its journal, and says so once.
        const ProgramRun next = runProgram({"--console", "--yes", "--run", "ShowTestStatus"}, {}, home.path());
        ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
        const int runsAfter = static_cast<int>(column(databaseIn(home), "SELECT run_id FROM runs").size());
        const bool ended = killed.output.contains("Full Sequence Passed.");
        if (runsAfter == runsBefore) {
            // Nothing stored: the kill came before the first test began.
            EXPECT_EQ(shown, 0) << killed.output.toStdString();
            continue;
        }
        ASSERT_EQ(runsAfter, runsBefore + 1);
        const QStringList stored = newestRows(home);
        // What was shown is stored, in order, once; the row measured as the kill came may be there too.
        ASSERT_LE(shown, stored.size()) << killed.output.toStdString();
        EXPECT_LE(stored.size(), shown + 1);
        EXPECT_EQ(stored, rows.mid(0, stored.size()));
        const QStringList state = column(databaseIn(home), "SELECT run_state FROM runs ORDER BY start_time DESC LIMIT 1");
        if (state.value(0) == "INTERRUPTED") {
            ++interrupted;
            EXPECT_EQ(next.err.count("was kept as INTERRUPTED"), 1) << next.err.toStdString();
            // A verdict it never reached is not given: the sequence is incomplete, the running test has none.
            EXPECT_EQ(column(databaseIn(home), "SELECT sequence_verdict FROM runs ORDER BY start_time DESC LIMIT 1"),
                      QStringList{"Incomplete"});
        } else {
            EXPECT_TRUE(ended || stored.size() == rows.size()) << killed.output.toStdString();
        }
    }
    // The kills fell inside the sequence, not only around it.
    EXPECT_GE(interrupted, 10);
    EXPECT_EQ(column(databaseIn(home), "SELECT COUNT(*) FROM runs WHERE run_state = 'INTERRUPTED' AND"
                                       " end_time < start_time"),
              QStringList{"0"});
}
