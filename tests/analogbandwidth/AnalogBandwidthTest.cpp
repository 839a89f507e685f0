/*
 * Runs the analog bandwidth test on simulated benches and checks the rows it adds, the verdict in
 * status slot 3 and the questions put to the operator. A test builds a Bench from a profile name,
 * an automatic answer and a function that adjusts the profile, calls BandWidth with its station
 * and then reads the added lines. Disturbances have to be set up in the profile or scheduled on
 * the bench clock beforehand, because BandWidth returns only when the test has ended. The grading
 * of a single row is checked without a bench, through BandwidthRow.
 */
#include "core/Format.h"
#include "program/MainProgram.h"
#include "core/MessageFlags.h"
#include "runner/TestFrame.h"
#include "scope/ScopeControl.h"
#include "sim/TdsScope.h"
#include "support/StartedBench.h"
#include "verification/AnalogBandwidth.h"
#include "station/RunRecord.h"
#include "station/TestState.h"
#include "station/RunRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Adjust = StartedBench::Adjust;

using Bench = StartedBench;

// The returned function keeps the pointer and not a copy of the text, so the code must outlive it;
// the string literals used here do.
Adjust model(const char *code)
{
    return [code](BenchProfile &p) { p.set("Scope", "Model", code); };
}

const char *const kHeader = "CHANNEL  VERT SCALE  REF @ 50 kHz   -3 dB       MEASURED         FREQ  PASS/FAIL";

struct ModeCase
{
    const char *profile;
    int autoAnswer;
    const char *model;
    int channels;
    float frequencies[3]; // MHz at 1 mV/div, 2 mV/div, above
};

TEST(AnalogBandwidth, NominalRunPassesWithTenRowsAChannel)
{
    const ModeCase cases[] = {
        {"auto", 6, "420A", 4, {100, 150, 200}},
        {"manual", 0, "420A", 4, {100, 150, 200}},
        {"tds410", 6, "410", 2, {90, 110, 150}},
    };
    // In the order of the rows within a channel, so index k picks both the scale and the test
    // frequency.
    const float scales[] = {0.001f, 0.002f, 0.005f, 0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1.0f};
    for (const ModeCase &m : cases) {
        SCOPED_TRACE(std::string(m.profile) + " " + m.model);
        // A new bench for each case, so the added lines and the status belong to this model alone.
        Bench t(m.profile, m.autoAnswer, model(m.model));
        BandWidth(t.b.station());
        const QStringList lines = t.added();
        // Four lines come before the first row, then ten rows a channel with a blank line between
        // channels: 4 + 40 + 3 = 47 for four channels, 4 + 20 + 1 = 25 for two.
        ASSERT_EQ(lines.size(), 4 + m.channels * 10 + (m.channels - 1)) << lines.join("\n").toStdString();
        EXPECT_EQ(lines[2], kHeader);
        qsizetype i = 4;
        for (int n = 1; n <= m.channels; ++n) {
            if (n > 1) {
                EXPECT_EQ(lines[i++], "");
            }
            for (int k = 0; k < 10; ++k) {
                const QString row = lines[i++];
                SCOPED_TRACE(row.toStdString());
                EXPECT_TRUE(row.startsWith(" " + ChannelLabel(n).trimmed() + FormatEng(scales[k], "V", 7) + "/div"));
                // The first two scales have their own frequency and the rest share the third: on
                // the 410, row 0 is tested at 90 MHz, row 1 at 110 MHz and rows 2 to 9 at 150 MHz.
                const float f = m.frequencies[k < 2 ? k : 2];
                // A row may carry a > mark directly before PASS; both forms count as passed.
                EXPECT_TRUE(row.endsWith(FormatEng(f * 1e6f, "Hz", 5) + "   PASS")
                            || row.endsWith(FormatEng(f * 1e6f, "Hz", 5) + "  >PASS"));
                EXPECT_TRUE(row.contains(" dB"));
            }
        }
        EXPECT_EQ(t.status(3), 1);
        EXPECT_TRUE(t.b.bench().errorLog().isEmpty()) << t.b.bench().errorLog().describe().toStdString();
        EXPECT_TRUE(t.b.technician().notUnderstood().isEmpty())
            << t.b.technician().notUnderstood().join("\n").toStdString();
    }
}

// With no valid reading the loop gives up after its bound: the row keeps the last value and no dB figure.
// The scope answered none of the queries, so the row states nothing of it: no verdict, never FAIL.
TEST(AnalogBandwidth, NoReadingAfterTheBoundLeavesTheRowWithoutAVerdict)
{
    Bench t("auto", 6, model("420A"));
    TdsScope *scope = t.b.bench().scope();
    // Keeps the amplitude measurement off through the first row, whatever the set-up turns on.
    for (int second = 1; second <= 120; ++second)
        t.b.clock().schedule(t.b.clock().now() + second, [scope] { scope->deliver("MEASU:MEAS1:STATE OFF"); });
    // The switch-offs are scheduled one per second for 120 seconds of bench time, so only the
    // first row is sure to go without a reading, and the checks below look at that row alone.
    BandWidth(t.b.station());
    const QStringList lines = t.added();
    ASSERT_GE(lines.size(), 5);
    const QString row = lines[4];
    EXPECT_TRUE(row.endsWith("   ????")) << row.toStdString();
    EXPECT_FALSE(row.contains(" dB")) << row.toStdString();
    const RunRecord &record = t.b.station().results.record();
    ASSERT_FALSE(record.tests.isEmpty());
    ASSERT_FALSE(record.tests[0].measurements.isEmpty());
    // The stored record must agree with the printed row: marked as not measured, and without a
    // verdict.
    EXPECT_FALSE(record.tests[0].measurements[0].measured);
    EXPECT_EQ(record.tests[0].measurements[0].verdict, RowVerdict::None);
}

// The row's columns and its verdict at the 70 % limit; a zero or missing reading is never graded.
TEST(AnalogBandwidth, RowGradesAtSeventyPercentOfTheReference)
{
    struct Case
    {
        BandwidthReading reference;
        BandwidthReading measured;
        const char *dbText; // "" when the dB figure must be blank
        int status;
    };
    // With 6.00 mV as reference the limit is 0.7 * 6.00 = 4.20 mV, so 4.22 passes and 4.19 fails.
    // The two negative readings have a ratio of 1 and the last value is far above the limit, so
    // the ratio alone would pass both; the sign and the false flag must make them fail.
    const Case cases[] = {
        {{6.00e-3f, true}, {4.22e-3f, true}, "-3.06 dB", 0},
        {{6.00e-3f, true}, {4.19e-3f, true}, "-3.12 dB", -1},
        {{0.0f, true}, {4.22e-3f, true}, "", -1},
        {{6.00e-3f, true}, {0.0f, true}, "", -1},
        {{-1e-3f, true}, {-1e-3f, true}, "", -1},
        {{6.00e-3f, true}, {9.9e37f, false}, "", -1},
    };
    for (const Case &c : cases) {
        const ResultRow graded = BandwidthRow(1, 0.001f, c.reference, c.measured, 90);
        const QString row = graded.text();
        SCOPED_TRACE(row.toStdString());
        // The third column shows the reference times 0.708, which is not the grading limit: for
        // 6.00 mV it reads 4.248 mV, and the first case passes with 4.22 mV although that is
        // lower.
        const QString head = " CH 1" + FormatEng(0.001f, "V", 7) + "/div" + FormatEng(c.reference.value, "V", 504)
            + FormatEng(c.reference.value * 0.708f, "V", 504) + FormatEng(c.measured.value, "V/", 304);
        EXPECT_TRUE(row.startsWith(head));
        // A missing dB figure is replaced by eight spaces, the width of "-3.06 dB", so the columns
        // after it stay in place.
        const QString db = QString(c.dbText).isEmpty() ? QString(8, ' ') : QString(c.dbText);
        EXPECT_EQ(row.mid(head.size(), db.size()), db);
        EXPECT_TRUE(row.endsWith(FormatEng(90e6f, "Hz", 5) + "  " + (c.status == 0 ? " PASS" : " FAIL")));
        EXPECT_EQ(graded.graded.verdict, c.status == 0 ? RowVerdict::Pass : RowVerdict::Fail);
    }
    EXPECT_TRUE(BandwidthRow(1, 0.001f, {6e-3f, true}, {4.2e-3f, true}, 90).text().contains("4.248 mV"));
}

// A channel whose bandwidth is 20 % low fails its rows at the full test frequency and nothing else.
TEST(AnalogBandwidth, LowBandwidthOnOneChannelFailsOnlyItsRows)
{
    Bench t("auto", 6, [](BenchProfile &p) {
        p.set("Scope", "Model", "420A");
        // 160 MHz lies above the 100 and 150 MHz used at 1 and 2 mV/div but below the 200 MHz of
        // the other scales, so eight of the channel's ten rows must fail.
        p.set("Scope", "CH2.Bandwidth", "160E6");
    });
    BandWidth(t.b.station());
    const QStringList lines = t.added();
    ASSERT_EQ(lines.size(), 4 + 4 * 10 + 3) << lines.join("\n").toStdString();
    for (qsizetype i = 4; i < lines.size(); ++i) {
        const QString &row = lines[i];
        if (row.isEmpty())
            continue;
        SCOPED_TRACE(row.toStdString());
        const bool lowScale = row.contains(" 1 mV/div") || row.contains(" 2 mV/div");
        const bool shouldFail = row.startsWith(" CH 2") && !lowScale;
        // Compared in both directions: a row that should fail must do so, and no other row may.
        EXPECT_EQ(row.endsWith(" FAIL"), shouldFail);
    }
    // One bad channel is enough to turn the status of the whole test to -1.
    EXPECT_EQ(t.status(3), -1);
    t.expectCleanBench();
}

// Without a generator the operator gets the attenuator hint once, before the first channel's readings.
TEST(AnalogBandwidth, ManualBenchShowsTheAttenuatorHintOnce)
{
    Bench t("manual", 0, model("420A"));
    BandWidth(t.b.station());
    int hints = 0;
    for (const auto &q : t.b.op().questions()) {
        // The loop goes through all the questions and counts instead of stopping at the first
        // match, so a hint repeated for a later channel would be noticed.
        if (!q.text.startsWith("A hint as you are doing this test manually"))
            continue;
        ++hints;
        // The remainder looks at the lowest four bits alone and leaves the higher flags open.
        EXPECT_EQ(q.flags % 16, 0); // OK only
        EXPECT_TRUE(q.text.endsWith("twice per channel  -  First at 1 mV/div and last at 1 V/div.\n"
                                    "Start with the generator set to 3.0 Vpp."));
        EXPECT_EQ(q.text.count('\n'), 4);
    }
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(t.status(3), 1);
}

// Stopping: Cancel at the connection leaves no rows and no verdict; Exit Test while the readings wait
// for a valid amplitude ends the test there, without a verdict before the first row.
TEST(AnalogBandwidth, CancelAndExitTestEndTheTest)
{
    {
        Bench t("manual", 0, model("420A"));
        // Set beforehand to a value that must survive, which shows that a cancelled run writes no
        // status. The second block does the same with 1, so neither result can come from a fixed
        // value.
        t.b.station().tests.TestStatus[3] = -1;
        t.b.op().setRule([](const ScriptedOperator::Question &q) {
            return q.text == "Connect the Signal Generator to CH 1." ? int(MessageFlags::Cancel) : 0;
        });
        BandWidth(t.b.station());
        EXPECT_TRUE(t.added().isEmpty()) << t.added().join("\n").toStdString();
        EXPECT_EQ(t.status(3), -1);
    }
    {
        Bench t("auto", 6, model("420A"));
        TdsScope *scope = t.b.bench().scope();
        Station &station = t.b.station();
        station.tests.TestStatus[3] = 1;
        for (int second = 1; second <= 120; ++second)
            t.b.clock().schedule(t.b.clock().now() + second, [scope] { scope->deliver("MEASU:MEAS1:STATE OFF"); });
        // The exit comes at 20 seconds, while the amplitude is still being switched off, so the
        // test is stopped inside its wait and before a row exists.
        t.b.clock().schedule(t.b.clock().now() + 20, [&station] { station.tests.TestAborted = true; });
        const double start = t.b.clock().now();
        BandWidth(station);
        EXPECT_TRUE(t.added().isEmpty()) << t.added().join("\n").toStdString();
        EXPECT_EQ(t.status(3), 1);
        // Measured on the bench clock, not in real time: the wait has to notice the exit soon
        // after second 20 instead of running on until the amplitude returns.
        EXPECT_LT(t.b.clock().now() - start, 60.0);
    }
}

} // namespace
