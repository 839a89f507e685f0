/*
 * Runs DelayChannels on a simulated bench and checks what it leaves behind: the lines added to the
 * results, the test status, the operator's questions and the commands the oscilloscope received. A
 * test builds a Bench from a profile, an automatic answer and an adjustment, then sets any rule,
 * recording or scheduled event, because the run completes inside the single DelayChannels call.
 * resultRows then cuts the printed rows into delay and verdict, and expectDelays compares the
 * delays within the tolerance of the form that was used. Tables of cases cover the automatic,
 * paired-cursor and vertical-bar forms, and later tests add skew, unreadable replies, cancels and
 * aborts.
 */
#include "core/MessageFlags.h"
#include "sim/TdsScope.h"
#include "support/StartedBench.h"
#include "verification/ChannelDelay.h"
#include "station/AppState.h"
#include "station/Roster.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using Adjust = StartedBench::Adjust;

// Indexes both TestStatus and TestNames, and is the value CurrentTest must hold after a run.
constexpr int kTestNumber = 4;
const char *const kHeader = "DELAY BETWEEN           LIMITS                 MEASURED                PASS/FAIL";
const char *const kKnobPrompt = "Use the General Purpose knob to move the active cursor to the positive going \n"
                                "zero crossing closest to center screen.";

// Adds read-only queries to the shared bench. They look at the station and the operator's log, so
// they are meant to be called after DelayChannels has returned.
struct Bench : StartedBench
{
    using StartedBench::StartedBench;
    int status() const { return b.station().tests.TestStatus[kTestNumber]; }
    // Matches only the start of a question, so a test can leave out the rest of a long prompt. A
    // repeated prompt counts each time, which is how the tests tell one question from ten retries.
    int asked(const QString &start) const
    {
        int count = 0;
        for (const auto &q : b.op().questions())
            count += q.text.startsWith(start) ? 1 : 0;
        return count;
    }
    QString questions() const
    {
        QStringList texts;
        for (const auto &q : b.op().questions())
            texts << q.text;
        return texts.join(" | ");
    }
};

// Builds one link in a chain of profile changes. Key, value and the next link are captured by
// value because the lambda runs later, when the Bench is built. This link's setting is made first,
// so a later link can override it, and an empty link ends the chain.
Adjust scope(const QString &key, const QString &value, const Adjust &more = {})
{
    return [key, value, more](BenchProfile &p) {
        p.set("Scope", key, value);
        if (more)
            more(p);
    };
}

// model("420", scope("Firmware", "2.1e")) first sets Model to 420 and then Firmware to 2.1e.
Adjust model(const char *code, const Adjust &more = {})
{
    return scope("Model", code, more);
}

// The fixed start of each pair's row: label, ten blanks and the limit.
const char *const kRowStarts[] = {
    " CH 1 - CH 2            \u00b1200 ps",
    " CH 1 - CH 3            \u00b1450 ps",
    " CH 1 - CH 4            \u00b1450 ps",
    " CH 3 - CH 4            \u00b1200 ps",
};

struct Row
{
    double delay;        // measured, seconds
    QString verdict;     // the last five characters
};

// Checks the heading and the fixed columns; returns the rows' measured delays and verdicts.
std::vector<Row> resultRows(const Bench &t, size_t expectedRows)
{
    const QStringList lines = t.added();
    std::vector<Row> rows;
    // Four lines come before the rows: a blank, the title, the heading and another blank. Four
    // pairs therefore need 8 lines and one pair needs 5.
    EXPECT_EQ(static_cast<size_t>(lines.size()), 4 + expectedRows) << lines.join("\n").toStdString();
    // The check above reports a wrong count but does not stop, and a function that returns a value
    // cannot use ASSERT. Leaving here keeps the indexing below in range, and the empty result then
    // fails the callers' size checks.
    if (static_cast<size_t>(lines.size()) < 4 + expectedRows)
        return rows;
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], t.b.station().app.TestNames[kTestNumber] + " - Test ACQ / 4 of 4");
    EXPECT_EQ(lines[2], kHeader);
    EXPECT_EQ(lines[3], "");
    for (size_t i = 0; i < expectedRows; ++i) {
        const QString row = lines[static_cast<qsizetype>(4 + i)];
        SCOPED_TRACE(row.toStdString());
        // Decoding to QString makes the plus-minus sign one character although it takes two bytes
        // in UTF-8. The lengths used to cut the row below count characters, so they depend on
        // this.
        const QString start = QString::fromUtf8(kRowStarts[i]);
        const QString tail = QString(19, ' ');
        EXPECT_TRUE(row.startsWith(start));
        const QString verdict = row.right(5);
        EXPECT_TRUE(verdict == " PASS" || verdict == ">PASS" || verdict == " FAIL");
        EXPECT_EQ(row.mid(row.size() - 5 - tail.size(), tail.size()), tail);
        // The measured field is whatever remains between the fixed start and the last 24
        // characters, 19 blanks plus the 5 of the verdict. Its width is not checked, so a very
        // long number still parses.
        const QString field = row.mid(start.size(), row.size() - start.size() - tail.size() - 5);
        // A field the reader cannot take (no measurement) counts as an endless delay.
        const std::optional<double> delay = SimTechnician::engineeringValue(field, "s");
        rows.push_back({delay.value_or(HUGE_VAL), verdict});
    }
    return rows;
}

// Compares row by row with an absolute tolerance in seconds. The size check comes first because
// both lists are indexed together; when it fails it leaves only this helper, and the calling test
// goes on.
void expectDelays(const std::vector<Row> &rows, const std::vector<double> &delays, double resolution)
{
    ASSERT_EQ(rows.size(), delays.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_NEAR(rows[i].delay, delays[i], resolution);
    }
}

// Counts messages, not occurrences: a message that contains the part twice adds one.
qsizetype countContaining(const QList<QByteArray> &sent, const char *part)
{
    return std::count_if(sent.begin(), sent.end(), [part](const QByteArray &m) { return m.contains(part); });
}

// The cursor searches of the manual form step 20 ps at their finest; the automatic form reads the skew.
constexpr double kCursorResolution = 25e-12;
// Both tolerances are far below the tightest limit of 200 ps, so a 300 ps skew cannot be confused
// with a channel that has none.
constexpr double kReadingResolution = 2e-12;

// One way of running the test on a bench without faults, with the row count and the operator
// actions that it must lead to.
struct FormCase
{
    const char *name;
    const char *profile;
    int autoAnswer;
    Adjust adjust;
    // One row for a two-channel model, four otherwise; the expected number of channels is derived
    // from this.
    size_t rows;
    bool knob;          // the operator places vertical bars
    bool automatic;
};

// Profile, model, firmware and the automatic answer together decide the form. On the manual
// profile a plain 420 uses vertical bars, while the same model with firmware 2.1e uses paired
// cursors like the A models. The auto profile answered with 7 instead of 6 falls back to a manual
// form.
const FormCase kForms[] = {
    {"automatic, four channels", "auto", 6, model("420A"), 4, false, true},
    {"automatic, non-A four channels", "tds420", 6, {}, 4, false, true},
    {"automatic, two channels", "tds410a", 6, {}, 1, false, true},
    {"manual, paired cursors, A model", "manual", 0, model("420A"), 4, false, false},
    {"manual, paired cursors, two channels", "manual", 0, model("410A"), 1, false, false},
    {"manual, paired cursors, newer firmware", "manual", 0, model("420", scope("Firmware", "2.1e")), 4, false, false},
    {"manual, vertical bars, old firmware", "manual", 0, model("420"), 4, true, false},
    {"manual, vertical bars, two channels", "manual", 0, model("410"), 1, true, false},
    {"manual with the generator, automatic mode declined", "auto", 7, {}, 4, false, false},
};

TEST(DelayChannels, NominalRunPassesInEveryForm)
{
    for (const FormCase &f : kForms) {
        SCOPED_TRACE(f.name);
        // A new bench for each form keeps the questions, result lines and clock of one case out of
        // the next.
        Bench t(f.profile, f.autoAnswer, f.adjust);
        DelayChannels(t.b.station());
        const std::vector<Row> rows = resultRows(t, f.rows);
        // No skew is set in any of these forms, so every pair should measure zero within the
        // resolution of its method.
        expectDelays(rows, std::vector<double>(f.rows, 0.0), f.automatic ? kReadingResolution : kCursorResolution);
        for (const Row &r : rows)
            EXPECT_EQ(r.verdict, " PASS");
        EXPECT_EQ(t.status(), 1);
        EXPECT_EQ(t.b.station().tests.CurrentTest, kTestNumber);
        // The operator places the bar once on each channel's stored waveform.
        const int channels = f.rows == 1 ? 2 : 4;
        EXPECT_EQ(t.asked(QString::fromLatin1(kKnobPrompt)), f.knob ? channels : 0) << t.questions().toStdString();
        // The second coupler output moves from CH 2 to CH 3 and then to CH 4, which makes two
        // moves. A two-channel model has only the first pair and needs none.
        EXPECT_EQ(t.asked("Move the signal from"), !f.automatic && f.rows == 4 ? 2 : 0);
        EXPECT_EQ(t.asked("Connect a Dual-Input-Coupler"), f.automatic ? 0 : 1);
        t.expectCleanBench();
    }
}

// The stored waveforms and the channels switched off after each acquisition.
TEST(DelayChannels, ManualFormStoresEveryChannelAsAReference)
{
    struct Case
    {
        const char *model;
        std::vector<QByteArray> commands; // in this order among the oscilloscope's
    };
    const Case cases[] = {
        {"420A",
         {"SAVE:WAVEFORM CH1,REF1;WAVEFORM CH2,REF2", "SEL:CH2 OFF", "SAVE:WAVEFORM CH3,REF3", "SEL:CH3 OFF",
          "SAVE:WAVEFORM CH4,REF4", "SEL:CH4 OFF;CH1 OFF", "SEL:REF1 ON", "SEL:REF2 ON", "SEL:REF2 OFF;REF3 ON",
          "SEL:REF3 OFF;REF4 ON"}},
        {"410A", {"SAVE:WAVEFORM CH1,REF1;WAVEFORM CH2,REF2", "SEL:CH2 OFF;CH1 OFF", "SEL:REF1 ON", "SEL:REF2 ON"}},
        {"420",
         {"SAVE:WAVEFORM CH1,REF1;WAVEFORM CH2,REF2", "SEL:REF1 ON", "CURS:FUNC VBA", "SEL:REF1 OFF;REF2 ON",
          "SEL:REF2 OFF;REF3 ON", "SEL:REF3 OFF;REF4 ON"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        Bench t("manual", 0, model(c.model));
        // Recording has to be on before the run, since the command list is searched only after
        // DelayChannels returns.
        t.b.bench().scope()->setRecording(true);
        DelayChannels(t.b.station());
        const QList<QByteArray> &sent = t.b.bench().scope()->recorded();
        qsizetype at = 0;
        // Checks order as well as presence. Each search starts just after the previous match, so a
        // command found at index 7 sends the next search to index 8, and unrelated commands in
        // between are ignored. A missing command is reported and leaves the position alone, so the
        // later ones are still checked.
        for (const QByteArray &command : c.commands) {
            qsizetype found = -1;
            for (qsizetype i = at; i < sent.size() && found < 0; ++i)
                found = sent[i].trimmed() == command ? i : -1;
            EXPECT_GE(found, 0) << command.toStdString();
            at = found < 0 ? at : found + 1;
        }
        EXPECT_EQ(t.status(), 1);
    }
}

TEST(DelayChannels, ManualPromptsNameTheSourceAndTheChannels)
{
    Bench manual("manual", 0, model("420A"));
    DelayChannels(manual.b.station());
    const QString coupler = "Connect a Dual-Input-Coupler to CH 1 and CH 2.\n"
                            "Connect a 50 ohm feedthru termination to the center connector of the Dual-Input-Coupler.\n";
    // Taken from the roster of the same station, so the expected prompt follows whatever generator
    // name that bench uses.
    const QString sgName = manual.b.station().roster.SGName;
    EXPECT_EQ(manual.asked(coupler + "Connect the " + sgName + " to the 50 ohm termination."), 1)
        << manual.questions().toStdString();
    EXPECT_EQ(manual.asked("Move the signal from CH 2 to CH 3."), 1);
    EXPECT_EQ(manual.asked("Move the signal from CH 3 to CH 4."), 1);

    // Automatic mode without the skew table: the coupler is fed through the system CH1 cable.
    Bench routed("auto", 6);
    // Must be cleared before the run. Although the profile is automatic and the answer is 6, the
    // test then asks for the coupler, and its rows are held to the cursor resolution.
    routed.b.station().tests.SkewDataLoaded = false;
    DelayChannels(routed.b.station());
    EXPECT_EQ(routed.asked(coupler + "Connect the system CH1 cable to the 50 ohm termination."), 1)
        << routed.questions().toStdString();
    expectDelays(resultRows(routed, 4), {0, 0, 0, 0}, kCursorResolution);
    EXPECT_EQ(routed.status(), 1);
    routed.expectCleanBench();
}

TEST(DelayChannels, AnAcquisitionNoteCountsTheReadings)
{
    Bench t("tds410a", 6);
    DelayChannels(t.b.station());
    const QStringList notes = t.b.op().notes();
    // The list's contains compares whole strings, so the text, including its spelling, has to
    // equal the note exactly.
    EXPECT_TRUE(notes.contains("Aquisition 1 of 10 in progress.")) << notes.join(" | ").toStdString();
    EXPECT_TRUE(notes.contains("Aquisition 10 of 10 in progress."));
    // The last note is empty, so no progress text is left standing when the test ends.
    EXPECT_EQ(notes.last(), "");
}

// A skewed channel fails exactly the pairs whose limit its skew exceeds.
TEST(DelayChannels, ASkewedChannelFailsItsPairsOnly)
{
    struct Case
    {
        const char *name;
        const char *profile;
        int autoAnswer;
        Adjust adjust;
        std::vector<double> delays;
        std::vector<bool> fails;
        double resolution;
    };
    // A pair's delay is the second channel's skew minus the first's. With CH3 at -500 ps, CH 1 -
    // CH 3 reads -500 ps and CH 3 - CH 4 reads 0 - (-500) = 500 ps, and both fail. With CH4 at 300
    // ps, CH 1 - CH 4 stays inside its 450 ps limit while CH 3 - CH 4 exceeds its 200 ps.
    const Case cases[] = {
        {"automatic, CH2 late", "auto", 6, scope("CH2.Skew", "300e-12"), {300e-12, 0, 0, 0},
         {true, false, false, false}, kReadingResolution},
        {"automatic, CH3 early", "auto", 6, scope("CH3.Skew", "-500e-12"), {0, -500e-12, 0, 500e-12},
         {false, true, false, true}, kReadingResolution},
        {"paired cursors, CH4 late", "manual", 0, model("420A", scope("CH4.Skew", "300e-12")), {0, 0, 300e-12, 300e-12},
         {false, false, false, true}, kCursorResolution},
        {"vertical bars, CH3 early", "manual", 0, model("420", scope("CH3.Skew", "-300e-12")), {0, -300e-12, 0, 300e-12},
         {false, false, false, true}, kCursorResolution},
        {"two channels, CH1 late", "tds410", 6, scope("CH1.Skew", "250e-12"), {-250e-12}, {true}, kReadingResolution},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench t(c.profile, c.autoAnswer, c.adjust);
        DelayChannels(t.b.station());
        const std::vector<Row> rows = resultRows(t, c.delays.size());
        expectDelays(rows, c.delays, c.resolution);
        ASSERT_EQ(rows.size(), c.fails.size());
        // Only the failing text is compared, so a row expected to pass may carry either form of
        // PASS.
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].verdict == " FAIL", c.fails[i]) << "row " << i + 1;
        // One failing row is enough to turn the status of the whole test to -1.
        EXPECT_EQ(t.status(), -1);
        t.expectCleanBench();
    }
}

TEST(DelayChannels, NoMeasurementFailsTheRow)
{
    // CH2's relay never closes: the oscilloscope has no delay to measure on the first pair.
    Bench t("auto", 6, [](BenchProfile &p) { p.set("Router1", "StuckOpen", "A2"); });
    DelayChannels(t.b.station());
    const std::vector<Row> rows = resultRows(t, 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].verdict, " FAIL");
    // Holds both for a huge number that was read and for the infinite value resultRows puts in
    // when the field cannot be parsed.
    EXPECT_GT(std::abs(rows[0].delay), 1.0);
    EXPECT_TRUE(t.added()[4].contains("99000000000000000000000000")) << t.added()[4].toStdString();
    // CH2 takes part only in the first pair, so the other three rows must not be dragged down with
    // it.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_NE(rows[i].verdict, " FAIL") << "row " << i + 1;
    EXPECT_EQ(t.status(), -1);
}

// Replies that cannot be read during the cursor stage: the searches run to their limits and every row
// shows what was read and fails.
TEST(DelayChannels, UnreadableCursorRepliesFailTheRows)
{
    struct Case
    {
        const char *name;
        Adjust adjust;
        const char *prompt; // the replies turn unreadable this long after the prompt is answered
        double after;
    };
    const Case cases[] = {
        {"paired cursors", model("420A"), "Move the signal from CH 3", 20.0},
        {"vertical bars", model("420"), "Use the General Purpose knob", 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench t("manual", 0, c.adjust);
        TdsScope &scope = *t.b.bench().scope();
        VirtualClock &clock = t.b.clock();
        const QString marker = QString::fromLatin1(c.prompt);
        // The fault is scheduled on the bench clock instead of being set at once, so with a delay
        // of 20 the setup after the prompt still gets readable replies and the failure lands in
        // the cursor stage. Every question is answered with 0, whether it matches or not.
        t.b.op().setRule([&clock, &scope, marker, after = c.after](const ScriptedOperator::Question &q) {
            if (q.text.startsWith(marker))
                clock.schedule(clock.now() + after, [&scope] { scope.faults().garbage = true; });
            return 0;
        });
        scope.setRecording(true);
        DelayChannels(t.b.station());
        scope.faults().garbage = false;
        const std::vector<Row> rows = resultRows(t, 4);
        for (const Row &r : rows)
            EXPECT_EQ(r.verdict, " FAIL");
        EXPECT_EQ(t.status(), -1);
        // Converting to std::string compares the text; two const char pointers would compare
        // addresses.
        if (c.name == std::string("paired cursors")) {
            // Shows that the second cursor was driven as far as 2.00E-9, so the search ended at
            // its limit and not on a reading. The two blanks are part of the command text.
            EXPECT_GT(countContaining(scope.recorded(), "CURS:PAI:POSITION2  2.00E-9"), 0);
        }
    }
}

// Every way of stopping ends the test without a verdict and without rows.
TEST(DelayChannels, CancelEndsWithoutAVerdict)
{
    struct Case
    {
        const char *prompt;
        Adjust adjust;
    };
    // Each entry stops the run at a different stage. The last one needs CH2 limited to 60 MHz,
    // because the low amplitude question appears only when the signal is too small.
    const Case cases[] = {
        {"Connect a Dual-Input-Coupler", model("420A")},
        {"Frequency:  250.0 MHz", model("420A")},
        {"Move the signal from CH 3 to CH 4.", model("420A")},
        {"Use the General Purpose knob", model("420")},
        {"Low amplitude on CH 2.", model("410A", scope("CH2.Bandwidth", "60e6"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prompt);
        Bench t("manual", 0, c.adjust);
        // Set in advance so that a recorded pass would show up as 1. The empty result list below
        // covers the rows.
        t.b.station().tests.TestStatus[kTestNumber] = -1;
        const QString start = QString::fromLatin1(c.prompt);
        t.b.op().setRule([start](const ScriptedOperator::Question &q) {
            return q.text.startsWith(start) ? MessageFlags::Cancel : 0;
        });
        DelayChannels(t.b.station());
        // Exactly one question proves that the run reached this stage and did not ask again after
        // the cancel.
        EXPECT_EQ(t.asked(start), 1) << t.questions().toStdString();
        EXPECT_TRUE(t.added().isEmpty()) << t.added().join("\n").toStdString();
        EXPECT_EQ(t.status(), -1);
        // Cancelling a prompt ends this test only; the abort flag belongs to the Exit Test button.
        EXPECT_FALSE(t.b.station().tests.TestAborted);
    }
}

// The Exit Test button during a long wait: the loop in progress stops at its next check.
TEST(DelayChannels, ExitTestStopsTheLongLoops)
{
    struct Case
    {
        const char *name;
        const char *profile;
        Adjust adjust;
        const char *prompt; // the button is pressed this long after the prompt is answered (or the start)
        double after;
    };
    const Case cases[] = {
        {"automatic readings", "auto", {}, nullptr, 25.0},
        {"paired cursor search", "manual", model("420A"), "Move the signal from CH 3", 20.0},
        {"low amplitude retries", "manual", model("410A", scope("CH2.Bandwidth", "60e6")), "Low amplitude", 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench t(c.profile, c.prompt ? 0 : 6, c.adjust);
        t.b.station().tests.TestStatus[kTestNumber] = -1;
        Station &station = t.b.station();
        VirtualClock &clock = t.b.clock();
        // Stays negative until the scheduled press happens. The check after the run uses this to
        // make sure the button was pressed while the test was still going.
        double pressedAt = -1;
        // Schedules the press on the bench clock, so it takes effect while DelayChannels is
        // waiting. The scheduled lambda copies nothing and refers to the clock, the station and
        // pressedAt, which all have to outlive the run.
        auto press = [&clock, &station, &pressedAt](double after) {
            clock.schedule(clock.now() + after, [&clock, &station, &pressedAt] {
                station.tests.TestAborted = true;
                pressedAt = clock.now();
            });
        };
        if (c.prompt) {
            const QString marker = QString::fromLatin1(c.prompt);
            t.b.op().setRule([&press, marker, after = c.after](const ScriptedOperator::Question &q) {
                if (q.text.startsWith(marker))
                    press(after);
                return 0;
            });
        } else {
            // Without a prompt the delay counts from here, just before the test is started.
            press(c.after);
        }
        t.b.bench().scope()->setRecording(true);
        DelayChannels(station);
        ASSERT_GE(pressedAt, 0.0);
        if (c.name == std::string("paired cursor search")) {
            // Stopped inside the cursor searches: some steps taken, the remaining channels not searched.
            const QList<QByteArray> &sent = t.b.bench().scope()->recorded();
            EXPECT_GT(countContaining(sent, "CURS:PAI:POSITION2 "), 0);
            // This command selects the last channel's stored waveform, so its absence shows that
            // the searches stopped before reaching it.
            EXPECT_EQ(countContaining(sent, "SEL:REF3 OFF;REF4 ON"), 0);
        }
        // Measured in bench clock seconds from the press, this bounds how long a loop may go on
        // before it notices the flag.
        EXPECT_LT(clock.now() - pressedAt, 12.0);
        EXPECT_TRUE(t.added().isEmpty()) << t.added().join("\n").toStdString();
        EXPECT_EQ(t.status(), -1);
        // Without the press the question would come ten times, as the next test shows.
        EXPECT_LE(t.asked("Low amplitude"), 1);
    }
}

TEST(DelayChannels, ALowAmplitudeIsRetriedThenGivenUp)
{
    // CH2 barely passes 250 MHz: the operator always confirms, the amplitude never comes up.
    Bench t("manual", 0, model("410A", scope("CH2.Bandwidth", "60e6")));
    t.b.station().tests.TestStatus[kTestNumber] = -1;
    DelayChannels(t.b.station());
    // Ten confirmations are the limit; after that the test gives up by itself, with no rows and
    // the status unchanged.
    EXPECT_EQ(t.asked("Low amplitude on CH 2.\nCheck setup !"), 10) << t.questions().toStdString();
    EXPECT_TRUE(t.added().isEmpty());
    EXPECT_EQ(t.status(), -1);
    t.expectCleanBench();
}

} // namespace
