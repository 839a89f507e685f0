#pragma once

#include "program/MainProgram.h"
#include "runner/TestFrame.h"
#include "support/BenchStation.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable failure output for display lines.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// A bench station after the program's start-up, with one earlier result on the display so that a test's
// heading shows whole. autoAnswer answers the automatic-mode offer of a full bench (6 Yes, 7 No; 0 none).
struct StartedBench
{
    using Adjust = std::function<void(BenchProfile &)>;

    StartedBench(const QString &profile, int autoAnswer, const Adjust &adjust = {})
        : b(profile, adjust)
    {
        FormLoad(b.station(), {});
        if (autoAnswer != 0)
            b.op().queueAnswer(autoAnswer);
        FormActivate(b.station());
        b.op().clearRecord();
        PrintScreen(b.station(), QStringLiteral("earlier result"));
        before = b.view().lines().size();
    }

    // The display lines written since the start-up.
    QStringList added() const { return b.view().lines().mid(before); }
    // No command error on the bench, and every instruction understood by the technician.
    void expectCleanBench() const
    {
        EXPECT_TRUE(b.bench().errorLog().isEmpty()) << b.bench().errorLog().describe().toStdString();
        EXPECT_TRUE(b.technician().notUnderstood().isEmpty())
            << b.technician().notUnderstood().join("\n").toStdString();
    }
    int status(int test) const { return b.station().tests.TestStatus[static_cast<size_t>(test)]; }

    BenchStation b;
    qsizetype before = 0;
};
