#pragma once

// Kills the console's full sequence at random moments (SIGKILL: the program does nothing more) and
// checks, after each next start, that every row it showed is stored once, in order, from its journal.
// For the test areas built with OSVANTI_PV_BINARY; query reads the results database the home's
// settings name.
#include "app/ProgramRun.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <signal.h>

// The values of a query's first column, in order.
using ColumnQuery = std::function<QStringList(const QString &sql)>;

// The full sequence in simulated time two thousand times real time: a second or two, so a kill at a
// random moment lands anywhere in it.
inline const QStringList kKilledSequence{"--console", "--yes", "--overwrite", "--speed", "2000", "--run", "FSeq"};

struct KilledRun
{
    QString output;
    qint64 runMs = 0;
};

inline KilledRun runSequenceAndKill(const QString &home, int afterMs)
{
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.start(OSVANTI_PV_BINARY, kKilledSequence);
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

// The rows of the newest run, in the order they were measured.
inline QStringList newestRows(const ColumnQuery &query)
{
    return query("SELECT line FROM measurements WHERE run_id = (SELECT run_id FROM runs ORDER BY start_time DESC"
                 " LIMIT 1) ORDER BY measurement_id");
}

// How many of rows (in order) the output shows.
inline qsizetype shownOf(const QStringList &rows, const QString &output)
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

// rows: the whole sequence's rows, wholeMs: how long it takes, from a run to its end.
inline void killAtRandomMoments(const QString &home, const ColumnQuery &query, const QStringList &rows,
                                qint64 wholeMs, int kills)
{
    std::mt19937 random(41);
    std::uniform_int_distribution<int> moment(0, static_cast<int>(wholeMs * 11 / 10));
    int interrupted = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const int afterMs = moment(random);
        SCOPED_TRACE(afterMs);
        const auto runs = [&query] { return query("SELECT run_id FROM runs").size(); };
        const qsizetype runsBefore = runs();
        const KilledRun killed = runSequenceAndKill(home, afterMs);
        const qsizetype shown = shownOf(rows, killed.output);
        // The next start keeps the killed run from its journal, and says so once.
        const ProgramRun next = runProgram({"--console", "--yes", "--run", "ShowTestStatus"}, {}, home);
        ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
        const qsizetype runsAfter = runs();
        if (runsAfter == runsBefore) {
            // Nothing stored: the kill came before the first row.
            EXPECT_EQ(shown, 0) << killed.output.toStdString();
            continue;
        }
        ASSERT_EQ(runsAfter, runsBefore + 1);
        const QStringList stored = newestRows(query);
        // What was shown is stored, in order, once; the row measured as the kill came may be there too.
        ASSERT_LE(shown, stored.size()) << killed.output.toStdString();
        EXPECT_LE(stored.size(), shown + 1);
        EXPECT_EQ(stored, rows.mid(0, stored.size()));
        const QStringList newest = query("SELECT COALESCE(run_state, ''), COALESCE(sequence_verdict, '') FROM runs"
                                         " ORDER BY start_time DESC LIMIT 1");
        if (newest.value(0) == "INTERRUPTED") {
            ++interrupted;
            EXPECT_EQ(next.err.count("was kept as INTERRUPTED"), 1) << next.err.toStdString();
            // A verdict it never reached is not given: the sequence is incomplete.
            EXPECT_EQ(query("SELECT sequence_verdict FROM runs ORDER BY start_time DESC LIMIT 1"),
                      QStringList{"Incomplete"});
        } else {
            EXPECT_EQ(stored.size(), rows.size()) << killed.output.toStdString();
        }
    }
    // The kills fell inside the sequence, not only around it.
    EXPECT_GE(interrupted, kills / 2);
}
