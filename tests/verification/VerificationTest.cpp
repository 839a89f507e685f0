/*
 * Runs the offset, gain and trigger level procedures on a simulated bench and checks the lines
 * they display, the status they record and the prompts they raise. Each test builds a fresh bench
 * from a profile, an answer and an optional adjustment, runs one procedure to its end and then
 * reads the added lines. Faults come from the adjustment, from events scheduled on the bench clock
 * or from rules for the operator's answers. The latter two must be in place before the procedure
 * is called. Expected rows are built as shapes and compared around the measured field. A status of
 * 1 means passed, -1 failed and 0 stopped without a verdict.
 */
#include "core/Format.h"
#include "program/MainProgram.h"
#include "core/MessageFlags.h"
#include "runner/TestFrame.h"
#include "scope/ScopeControl.h"
#include "sim/Fluke5100Calibrator.h"
#include "sim/TdsScope.h"
#include "support/StartedBench.h"
#include "verification/DcVoltageAccuracy.h"
#include "verification/OffsetAccuracy.h"
#include "verification/ProcedureSteps.h"
#include "verification/TriggerLevel.h"
#include "station/AppState.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace {

using Adjust = StartedBench::Adjust;
using Procedure = void (*)(Station &);

using Bench = StartedBench;

Adjust model(const char *code)
{
    // Only the pointer is captured, so the text must live until the bench has applied the
    // adjustment. The callers pass string literals.
    return [code](BenchProfile &p) { p.set("Scope", "Model", code); };
}

// A row: the fixed part, the measured value in its field, the gap and the verdict.
struct RowShape
{
    // The prefix holds everything up to the measured field, limits included, so a wrong limit on
    // the display fails the comparison as well.
    QString prefix;
    float low;
    float high;
    QString gap;
};

// Checks one row character for character around the measured field, and that the measured field
// holds a value inside the limits when the row passes.
void expectRow(const QString &row, const RowShape &shape, const QString &verdict)
{
    // A failed ASSERT leaves only this helper, so the caller goes on to its next row. The trace
    // puts the whole row into the failure message.
    SCOPED_TRACE(row.toStdString());
    ASSERT_TRUE(row.startsWith(shape.prefix)) << "expected start: " << shape.prefix.toStdString();
    ASSERT_TRUE(row.endsWith(shape.gap + verdict)) << "expected end: " << verdict.toStdString();
    // What remains between the prefix and the gap is the measured field. The 5 is the length of
    // every verdict used here (" PASS", ">PASS", " FAIL"), and a verdict of another length would
    // shift the cut.
    const QString field = row.mid(shape.prefix.size(), row.size() - shape.prefix.size() - shape.gap.size() - 5);
    const auto value = SimTechnician::engineeringValue(field, QStringLiteral("V"));
    ASSERT_TRUE(value.has_value()) << field.toStdString();
    // Both " PASS" and ">PASS" require a value inside the limits. A failing row is not held to lie
    // outside them, since it can also fail for an invalid reading.
    if (verdict != QLatin1String(" FAIL")) {
        // The slack of 0.1 mV leaves room for the rounding of the displayed value at the edge of a
        // limit.
        EXPECT_GE(*value, shape.low - 1e-4);
        EXPECT_LE(*value, shape.high + 1e-4);
    }
}

struct OffsetStepValues
{
    float scale;
    float offset;
    float tol;
};
// The limits are the offset plus and minus the tolerance: 0.995 to 1.005 V, 9.935 to 10.065 V and
// 99.2504 to 100.5496 V.
const OffsetStepValues kOffsetSteps[] = {{0.001f, 1.0f, 0.005f}, {0.1f, 10.0f, 0.065f}, {1.0f, 99.9f, 0.6496f}};

RowShape offsetShape(int n, const OffsetStepValues &s)
{
    // The limits are worked out in float from the step, and the same two values are used for the
    // printed text and for the range check.
    const float low = s.offset - s.tol;
    const float high = s.offset + s.tol;
    return {QStringLiteral(" ") + ChannelLabel(n) + FormatEng(s.scale, "V", 5) + "/div" + FormatEng(s.offset, "V", 705)
                + FormatNumber(low, 405) + " - " + FormatEng(high, "V", 105),
            low, high, QString(5, ' ')};
}

RowShape gainShape(int n)
{
    // The measured value is the difference between the readings at +0.35 V and -0.35 V, nominally
    // 0.7 V, so the limits lie 0.0208 V to either side. They are the same for each channel, and
    // only the label changes.
    return {QStringLiteral(" ") + ChannelLabel(n) + QString(9, ' ') + QString::fromUtf8("±")
                + FormatEng(0.35f, "V", 104).trimmed() + FormatEng(0.6792f, "", 11.1f) + "-" + FormatEng(0.7208f, "V", 3.1f),
            0.6792f, 0.7208f, QString(10, ' ')};
}

RowShape triggerShape(const char *name, const char *sign)
{
    // The limits lie 0.0225 V to either side of the 0.3 V level. The caller pads the name to seven
    // characters, as in "MAIN   ", so that both trigger systems keep the same columns.
    return {QStringLiteral("  ") + name + QString(8, ' ') + sign + FormatEng(0.2775f, "", 1004) + "-"
                + FormatEng(0.3225f, "V", 204),
            0.2775f, 0.3225f, QString(14, ' ')};
}

// The heading every test writes before its first row.
void expectHeading(const Station &station, const QStringList &lines, int test, const QString &subtitle,
                   const QString &header)
{
    // The heading takes up four lines, which is why callers find their first row at index 4. If
    // there are fewer lines, only this check ends, and the caller's mid(4) is then empty.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], station.app.TestNames[static_cast<size_t>(test)] + " - " + subtitle);
    EXPECT_EQ(lines[2], header);
    EXPECT_EQ(lines[3], "");
}

const char *const kOffsetHeader = "CHANNEL  VERT SCALE   OFFSET/DC VOLT      LIMITS           MEASURED    PASS/FAIL";
const char *const kGainHeader = "CHANNEL         DC VOLTAGE           LIMITS            MEASURED        PASS/FAIL";

// The offset rows of channels 1..channels: three each, a blank line before every channel after the first.
void expectOffsetRows(const QStringList &rows, int channels, const QList<int> &failing = {})
{
    // The index runs through rows and blank lines together, so a missing or extra line shows up as
    // a mismatch further on.
    qsizetype i = 0;
    for (int n = 1; n <= channels; ++n) {
        if (n > 1) {
            ASSERT_LT(i, rows.size());
            EXPECT_EQ(rows[i++], "");
        }
        for (const OffsetStepValues &s : kOffsetSteps) {
            ASSERT_LT(i, rows.size());
            // A channel listed as failing must fail at all three of its steps.
            expectRow(rows[i++], offsetShape(n, s), failing.contains(n) ? " FAIL" : " PASS");
        }
    }
    // Nothing may follow the last row. Four channels make 4 * 3 rows and 3 blank lines, 15 in all,
    // and two channels make 7.
    EXPECT_EQ(i, rows.size());
}

struct ModeCase
{
    const char *profile;
    int autoAnswer;
    const char *model;
    // Sets how many rows the offset and gain tests must write. The trigger test writes four
    // whatever the model.
    int channels;
};
const ModeCase kModes[] = {
    {"auto", 6, "420A", 4},   // automatic mode
    {"auto", 7, "420A", 4},   // calibrator on the bus, cables by hand
    {"manual", 0, "420A", 4}, // the oscilloscope alone
    {"tds410", 6, "410", 2},
    {"manual", 0, "410", 2},
};

std::string describe(const ModeCase &m)
{
    return std::string(m.profile) + " " + m.model + " answer " + std::to_string(m.autoAnswer);
}

TEST(OffsetAccuracy, PassesOnEveryBenchWithEveryRowInItsColumns)
{
    for (const ModeCase &m : kModes) {
        SCOPED_TRACE(describe(m));
        // A new bench for each mode keeps the status, the display and the instrument settings of
        // one run out of the next.
        Bench t(m.profile, m.autoAnswer, model(m.model));
        Offset(t.b.station());
        const QStringList lines = t.added();
        expectHeading(t.b.station(), lines, 1, "Test ACQ / 1 of 4", kOffsetHeader);
        expectOffsetRows(lines.mid(4), m.channels);
        EXPECT_EQ(t.status(1), 1);
        EXPECT_EQ(t.b.station().tests.CurrentTest, 1);
        t.expectCleanBench();
    }
}

TEST(OffsetAccuracy, ManualRunAsksForEachChannelWithTheTrimmedLabel)
{
    Bench t("manual", 0);
    Offset(t.b.station());
    QStringList moves;
    for (const auto &q : t.b.op().questions())
        if (q.text.startsWith("Move the signal"))
            moves << q.text;
    // The first channel is connected rather than moved to, so four channels give three move
    // prompts. The label has no blanks before the full stop here, unlike in the gain test's
    // prompt.
    EXPECT_EQ(moves, QStringList({"Move the signal to CH 2.", "Move the signal to CH 3.", "Move the signal to CH 4."}));
    bool connectAsked = false;
    for (const auto &q : t.b.op().questions())
        connectAsked = connectAsked || (q.text == "Connect the Calibrator to CH 1." && q.title == "Offset");
    EXPECT_TRUE(connectAsked);
}

TEST(OffsetAccuracy, OnlyTheChannelOutOfLimitsFails)
{
    // The error is on one channel only, so the other three must still pass, yet that one channel
    // is enough to make the whole test's status -1.
    Bench t("auto", 6, [](BenchProfile &p) { p.set("Scope", "CH3.OffsetError", "0.9"); });
    Offset(t.b.station());
    const QStringList lines = t.added();
    expectOffsetRows(lines.mid(4), 4, {3});
    EXPECT_EQ(t.status(1), -1);
    t.expectCleanBench();
}

// Switches the measurement off on the bench during the run, so it reads 9.9E37 from then on.
void stopMeasurementAt(Bench &t, double after)
{
    TdsScope *scope = t.b.bench().scope();
    // The time is counted in seconds of the bench clock from this call, so the event fires while
    // the procedure that follows is running. The captured scope belongs to the bench, which must
    // outlive the event.
    t.b.clock().schedule(t.b.clock().now() + after, [scope] { scope->deliver("MEASU:MEAS1:STATE OFF"); });
}

TEST(OffsetAccuracy, NoValidMeasurementCountsAsTenDivisions)
{
    Bench t("auto", 6);
    stopMeasurementAt(t, 16); // after the first row
    Offset(t.b.station());
    const QStringList rows = t.added().mid(4);
    ASSERT_GE(rows.size(), 3);
    expectRow(rows[0], offsetShape(1, kOffsetSteps[0]), " PASS");
    for (int i = 1; i < 3; ++i) {
        const RowShape shape = offsetShape(1, kOffsetSteps[i]);
        // An invalid reading is shown as ten times the scale: 1 V at 0.1 V/div and 10 V at 1
        // V/div. Both lie far below their limits, from 9.935 V and 99.2504 V, so the rows fail.
        EXPECT_EQ(rows[i], shape.prefix + FormatEng(kOffsetSteps[i].scale * 10, "V", 405) + shape.gap + " FAIL");
    }
    EXPECT_EQ(t.status(1), -1);
}

// Stops at the operator prompt whose text starts with `at`.
void cancelAt(Bench &t, const QString &at)
{
    // The text is captured by value because the rule is used after this function has returned. Any
    // prompt that does not match gets 0, which cancels nothing.
    t.b.op().setRule([at](const ScriptedOperator::Question &q) {
        return q.text.startsWith(at) ? MessageFlags::Cancel : 0;
    });
}

bool endMessageShown(const Bench &t)
{
    for (const auto &q : t.b.op().questions())
        if (q.title.endsWith(" / End of Test"))
            return true;
    return false;
}

TEST(CalibratorTests, CancelAtTheFirstConnectionRecordsNothing)
{
    const Procedure procedures[] = {Offset, Gain, TrigLvl};
    // The test numbers run in step with the procedures above, so an entry added to one array needs
    // its partner in the other.
    const int numbers[] = {1, 2, 7};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(numbers[i]);
        Bench t("manual", 0);
        // A failed status from an earlier run is put in first. Finding -1 afterwards shows that a
        // cancel before any measurement leaves the old verdict alone.
        t.b.station().tests.TestStatus[static_cast<size_t>(numbers[i])] = -1;
        cancelAt(t, "Connect the Calibrator to CH 1.");
        procedures[i](t.b.station());
        EXPECT_TRUE(t.added().isEmpty());
        EXPECT_EQ(t.status(numbers[i]), -1);
        EXPECT_FALSE(endMessageShown(t));
        EXPECT_FALSE(t.b.station().tests.TestAborted);
    }
}

TEST(CalibratorTests, CancelAtALaterMovePromptKeepsTheRowsAndReportsTheStop)
{
    struct Case
    {
        Procedure procedure;
        int test;
        const char *prompt;
        int rowLines; // heading and rows before the stop
    };
    // The offset test has written its heading (4), three rows for CH 1, a blank line and three
    // rows for CH 2, 11 lines in all. The gain test has one row per channel, so 6. Its prompt is
    // given without the full stop because blanks follow the label there.
    const Case cases[] = {
        {Offset, 1, "Move the signal to CH 3.", 4 + 3 + 1 + 3},
        {Gain, 2, "Move the signal to CH 3", 4 + 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.test);
        Bench t("manual", 0);
        cancelAt(t, c.prompt);
        c.procedure(t.b.station());
        const QStringList lines = t.added();
        ASSERT_EQ(lines.size(), c.rowLines + 2);
        EXPECT_EQ(lines[c.rowLines], "");
        EXPECT_EQ(lines[c.rowLines + 1], "TEST SEQUENCE TERMINATED BY OPERATOR.");
        // A stop at a move prompt records 0, neither passed nor failed, although every row written
        // so far may have passed.
        EXPECT_EQ(t.status(c.test), 0);
        EXPECT_TRUE(endMessageShown(t));
        t.expectCleanBench();
    }
}

TEST(CalibratorTests, CancelAtACalibratorSettingStopsWithOrWithoutAVerdictByWhereItWas)
{
    struct Case
    {
        Procedure procedure;
        int test;
        int setting;  // which calibrator setting of the test is cancelled (1 = the first)
        int rowLines; // heading and rows kept; 0: nothing written
    };
    // The heading appears only together with the first row, so a cancel before that leaves the
    // display untouched. An offset row needs one setting, so the second cancel comes after one
    // row. A gain row needs two, one per polarity, so only the third setting comes after a row.
    const Case cases[] = {
        {Offset, 1, 1, 0},
        {Offset, 1, 2, 4 + 1},
        {Gain, 2, 1, 0},
        {Gain, 2, 2, 0},
        {Gain, 2, 3, 4 + 1},
        {TrigLvl, 7, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.test) + " setting " + std::to_string(c.setting));
        Bench t("manual", 0);
        t.b.station().tests.TestStatus[static_cast<size_t>(c.test)] = -1;
        int settings = 0; // the levels the test asks for; the 0 V of the resets is not counted
        t.b.op().setRule([&](const ScriptedOperator::Question &q) {
            // The order of the conditions matters: the counter goes up only for a real level
            // prompt. The count equals the wanted setting once, so exactly one prompt is
            // cancelled.
            if (q.title == "Set the Calibrator" && q.text != "0 V, DC" && ++settings == c.setting)
                return int(MessageFlags::Cancel);
            return 0;
        });
        c.procedure(t.b.station());
        const QStringList lines = t.added();
        if (c.rowLines == 0) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join("\n").toStdString();
        } else {
            ASSERT_EQ(lines.size(), c.rowLines + 2);
            EXPECT_EQ(lines.last(), "TEST SEQUENCE TERMINATED BY OPERATOR.");
        }
        // The expected value is the -1 put in before the run, so these stops must record neither a
        // pass nor the 0 of a cancelled move.
        EXPECT_EQ(t.status(c.test), -1);
        EXPECT_FALSE(t.b.station().tests.TestAborted);
    }
}

TEST(CalibratorTests, ExitTestDuringAWaitEndsTheTestAtItsNextCheck)
{
    struct Case
    {
        Procedure procedure;
        double after; // seconds after the start: inside a wait once the first row is written
    };
    // The times are tied to the simulated waits of each procedure. If a wait changes length, the
    // abort may fall before the first row or after the end of the test.
    const Case cases[] = {{Offset, 20}, {Gain, 20}, {TrigLvl, 8}};
    for (const Case &c : cases) {
        const Procedure procedure = c.procedure;
        Bench t("auto", 6);
        Station &station = t.b.station();
        // The flag is raised from the bench clock while the procedure waits, just as an operator's
        // exit would arrive. The procedure notices it only when it next checks.
        t.b.clock().schedule(t.b.clock().now() + c.after, [&station] { station.tests.TestAborted = true; });
        procedure(station);
        const QStringList lines = t.added();
        ASSERT_GE(lines.size(), 6);
        EXPECT_EQ(lines.last(), "TEST SEQUENCE TERMINATED BY OPERATOR.");
        EXPECT_EQ(lines[lines.size() - 2], "");
        EXPECT_TRUE(lines[lines.size() - 3].endsWith("PASS")) << lines[lines.size() - 3].toStdString();
        // The run must clear the flag itself, or the next test started would stop at once.
        EXPECT_FALSE(station.tests.TestAborted);
        EXPECT_EQ(t.status(station.tests.CurrentTest), 0);
    }
}

TEST(DcVoltageAccuracy, PassesOnEveryBenchOneRowPerChannel)
{
    for (const ModeCase &m : kModes) {
        SCOPED_TRACE(describe(m));
        Bench t(m.profile, m.autoAnswer, model(m.model));
        Gain(t.b.station());
        const QStringList lines = t.added();
        expectHeading(t.b.station(), lines, 2, "Test ACQ / 2 of 4", kGainHeader);
        ASSERT_EQ(lines.size(), 4 + m.channels);
        for (int n = 1; n <= m.channels; ++n)
            expectRow(lines[3 + n], gainShape(n), " PASS");
        EXPECT_EQ(t.status(2), 1);
        t.expectCleanBench();
    }
}

TEST(DcVoltageAccuracy, ManualMovePromptKeepsTheLabelBlanks)
{
    // The two-channel model raises a single move prompt. Its label keeps two blanks before the
    // full stop.
    Bench t("manual", 0, model("410"));
    Gain(t.b.station());
    bool asked = false;
    for (const auto &q : t.b.op().questions())
        asked = asked || q.text == "Move the signal to CH 2  .";
    EXPECT_TRUE(asked);
}

TEST(DcVoltageAccuracy, OnlyTheChannelWithAGainErrorFails)
{
    Bench t("auto", 6, [](BenchProfile &p) { p.set("Scope", "CH2.GainError", "0.1"); });
    Gain(t.b.station());
    const QStringList rows = t.added().mid(4);
    ASSERT_EQ(rows.size(), 4);
    for (int n = 1; n <= 4; ++n)
        expectRow(rows[n - 1], gainShape(n), n == 2 ? " FAIL" : " PASS");
    EXPECT_EQ(t.status(2), -1);
    t.expectCleanBench();
}

TEST(DcVoltageAccuracy, InvalidReadingsFailTheRow)
{
    {
        // Both readings of CH1 are 9.9E37: the difference is shown as 0.
        Bench t("auto", 6);
        // At 8 seconds the measurement goes off before either reading of CH1 is taken. The second
        // row must pass again, so the invalid state may not outlast the channel.
        stopMeasurementAt(t, 8);
        Gain(t.b.station());
        const QStringList rows = t.added().mid(4);
        ASSERT_EQ(rows.size(), 4);
        const RowShape shape = gainShape(1);
        EXPECT_EQ(rows[0], shape.prefix + FormatEng(0, "V", 704) + shape.gap + " FAIL");
        expectRow(rows[1], gainShape(2), " PASS");
        EXPECT_EQ(t.status(2), -1);
    }
    {
        // Only the negative reading is 9.9E37: the row fails with the difference read, and the test goes on.
        Bench t("auto", 6);
        // At 13 seconds the positive reading of CH1 is already taken and the negative one is not.
        // The time has to stay between the two.
        stopMeasurementAt(t, 13);
        Gain(t.b.station());
        const QStringList rows = t.added().mid(4);
        ASSERT_EQ(rows.size(), 4);
        EXPECT_TRUE(rows[0].startsWith(gainShape(1).prefix));
        EXPECT_TRUE(rows[0].endsWith(" FAIL")) << rows[0].toStdString();
        expectRow(rows[3], gainShape(4), " PASS");
        EXPECT_EQ(t.status(2), -1);
    }
}

TEST(DcVoltageAccuracy, ALevelThatNeverWentNegativeFails)
{
    // The calibrator returns to +0.35 V before the second reading: the difference is about 0, and a
    // sum of magnitudes would have passed it.
    Bench t("auto", 6);
    Fluke5100Calibrator *calibrator = t.b.bench().calibrator();
    // It changes during the pause before that reading, early enough for the averaged reading to show it.
    t.b.clock().schedule(t.b.clock().now() + 11.5, [calibrator] { calibrator->deliver("+.35V,N"); });
    Gain(t.b.station());
    const QStringList rows = t.added().mid(4);
    ASSERT_EQ(rows.size(), 4);
    expectRow(rows[0], gainShape(1), " FAIL");
    const RowShape shape = gainShape(1);
    const QString field = rows[0].mid(shape.prefix.size(), FormatEng(0.7f, "V", 704).size());
    // A field that cannot be read as a voltage becomes 1.0, which is too far from 0 to pass, so
    // bad text cannot slip through.
    EXPECT_NEAR(SimTechnician::engineeringValue(field, "V").value_or(1.0), 0.0, 0.01) << field.toStdString();
    EXPECT_EQ(t.status(2), -1);
}

TEST(TriggerLevel, PassesInBothModesWithFourRows)
{
    for (const ModeCase &m : kModes) {
        SCOPED_TRACE(describe(m));
        Bench t(m.profile, m.autoAnswer, model(m.model));
        TrigLvl(t.b.station());
        const QStringList lines = t.added();
        expectHeading(t.b.station(), lines, 7, "Test Trig / 1 of 2",
                      "TRIG SYSTEM    SLOPE           LIMITS         LEVEL MEASURED @" + FormatEng(0.3f, "V", 4)
                          + "  PASS/FAIL");
        // Two trigger systems with two slopes each make four rows after the four heading lines.
        ASSERT_EQ(lines.size(), 8);
        expectRow(lines[4], triggerShape("MAIN   ", "+"), " PASS");
        expectRow(lines[5], triggerShape("MAIN   ", "-"), " PASS");
        expectRow(lines[6], triggerShape("DELAYED", "+"), " PASS");
        expectRow(lines[7], triggerShape("DELAYED", "-"), " PASS");
        EXPECT_EQ(t.status(7), 1);
        t.expectCleanBench();
    }
}

TEST(TriggerLevel, GradesTheLevelAgainstTheGuardBand)
{
    struct Case
    {
        const char *error;
        const char *verdict;
        int status;
    };
    // The limits reach 0.0225 to either side of 0.3. An error of 0.02 stays inside but close to
    // the limit, so it is marked ">PASS" and still counts as passed with status 1, while 0.03 goes
    // beyond it and fails.
    const Case cases[] = {{"0.01", " PASS", 1}, {"0.02", ">PASS", 1}, {"0.03", " FAIL", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        Bench t("auto", 6, [&c](BenchProfile &p) { p.set("Scope", "TriggerLevelError", c.error); });
        TrigLvl(t.b.station());
        const QStringList rows = t.added().mid(4);
        ASSERT_EQ(rows.size(), 4);
        for (const QString &row : rows)
            EXPECT_TRUE(row.endsWith(c.verdict)) << row.toStdString();
        EXPECT_EQ(t.status(7), c.status);
    }
}

TEST(ReplyNumber, ReadsTheLeadingNumberAndZeroForAnythingElse)
{
    struct Case
    {
        const char *reply;
        float value;
    };
    // Reading stops at the first character that does not belong to the number, so "12V" gives 12.
    // Values too large for a float become the largest finite one with their sign, never infinity,
    // and values too small become 0. The invalid mark 9.9E37 still fits, so it can be recognised
    // afterwards.
    const Case cases[] = {
        {"3.5E-1", 0.35f},  {" -1.25E0\n", -1.25f}, {"9.9E37", 9.9e37f}, {".5", 0.5f},
        {"", 0.0f},         {"garbage", 0.0f},      {"\xff\xfe", 0.0f},  {"1E999", 3.4028235e38f},
        {"-1e999", -3.4028235e38f}, {"1e-999", 0.0f}, {"12V", 12.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(ReplyNumber(QString::fromLatin1(c.reply)), c.value) << c.reply;
}

} // namespace
