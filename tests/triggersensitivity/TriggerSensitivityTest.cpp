/*
 * Runs the trigger sensitivity test of the station, its number 8, on a simulated bench and
 * compares the report, the verdict, the commands sent to the scope and the dialogs shown. A case
 * describes its scope and its fault as changes to the bench profile, which take effect before the
 * run; WhenSent can also step in during the run. The report is compared row by row with the text
 * of a healthy bench. That text takes its full-frequency levels from the report under test, so
 * those rows are checked for consistency, not for fixed numbers.
 */
#include "core/Format.h"
#include "core/MessageFlags.h"
#include "sim/TdsScope.h"
#include "support/StartedBench.h"
#include "verification/DelayedTrigDialog.h"
#include "verification/TriggerSensitivity.h"
#include "station/AppState.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Adjust = StartedBench::Adjust;

// The rows are cut at fixed columns further down, so the layout of the report is part of what the
// tests rely on.
const char *const kHeader = "AMPLITUDE    FREQUENCY    TRIGGER SYSTEM    SLOPE    TRIG'D @ LEVEL    PASS/FAIL";
const QString kNotice = QStringLiteral("Due to a F/W bug the delayed trig level must be set manually.");
const QString kIncrease = QStringLiteral("Increase the Delayed Trig Level");
const QString kDecrease = QStringLiteral("Decrease the Delayed Trig Level");

struct Bench : StartedBench
{
    Bench(const QString &profile, int autoAnswer, const Adjust &adjust = {})
        : StartedBench(profile, autoAnswer, adjust)
    {
        // Switched on after the base constructor is done, so sent() covers what the scope receives
        // from here on.
        b.bench().scope()->setRecording(true);
    }
    int status() const { return StartedBench::status(8); }
    // Skips the four heading lines; if the report is shorter, the result is an empty list.
    QStringList rows() const { return added().mid(4); }
    // Counts only questions whose whole text is equal, not those that merely contain it.
    int asked(const QString &text) const
    {
        int n = 0;
        for (const auto &q : b.op().questions())
            n += q.text == text ? 1 : 0;
        return n;
    }
    QStringList sent() const
    {
        QStringList texts;
        for (const QByteArray &m : b.bench().scope()->recorded())
            texts << QString::fromLatin1(m);
        return texts;
    }
    QStringList captions() const { return b.forms().delayedTrigCaptions(); }
    void run() { TrigSensitivity(b.station()); }

    // Owns the watchers started by WhenSent. They refer to themselves only weakly, so without this
    // list they would be gone after the first poll.
    std::vector<std::shared_ptr<std::function<void()>>> keep;
};

Adjust scope(const char *model, const char *firmware, const Adjust &more = {})
{
    // The lambda keeps the pointers and not the texts, so model and firmware must still exist when
    // the profile is built. The further change runs last and can replace what is set here; an
    // empty one must be skipped, as calling it would throw.
    return [model, firmware, more](BenchProfile &p) {
        p.set("Scope", "Model", model);
        p.set("Scope", "Firmware", firmware);
        if (more)
            more(p);
    };
}

// The ten rows of a healthy bench. At 50 MHz the sine's edges reach +-17.5 mV, less half the
// comparator's hysteresis: the searches stop at the last even level inside, +-14 mV. At the full trigger
// frequency the amplitude is set to one division as the screen shows it, so the levels reached at the
// trigger input (main and delayed) depend on the channel's roll-off and on where each search starts.
// fullMHz is that step's frequency column.
struct FullLevels
{
    int main = 0;
    int delayed = 0;
};

QStringList HealthyRows(const char *fullMHz, FullLevels full)
{
    // The column is seven characters wide and the caller passes it already padded, so 350 and 500
    // leave the rest of the row in place.
    const QString mhz = QLatin1String(fullMHz);
    // For 14 this gives "       -14 -   14 mV": the negative level in ten columns and the positive
    // one in four.
    const auto levels = [](int level) { return QStringLiteral("%1 - %2 mV").arg(-level, 10).arg(level, 4); };
    return {
        " 0.35 div     50 MHz         MAIN             +       -14 -   14 mV       PASS",
        " 0.35 div     50 MHz         MAIN             -       -14 -   14 mV       PASS",
        " 0.35 div     50 MHz         DELAYED          +       -14 -   14 mV       PASS",
        " 0.35 div     50 MHz         DELAYED          -       -14 -   14 mV       PASS",
        "  1 div  " + mhz + " MHz         MAIN             +" + levels(full.main) + "       PASS",
        "  1 div  " + mhz + " MHz         MAIN             -" + levels(full.main) + "       PASS",
        "  1 div  " + mhz + " MHz         DELAYED          +" + levels(full.delayed) + "       PASS",
        "  1 div  " + mhz + " MHz         DELAYED          -" + levels(full.delayed) + "       PASS",
        "  4 Vpp       10 MHz         AUX              +           1.5 V           PASS",
        "  4 Vpp       10 MHz         AUX              -           1.5 V           PASS",
    };
}

// The levels found from above at the full trigger frequency (0 where a row is missing).
FullLevels FoundFullLevels(const QStringList &rows)
{
    // The positive level stands in columns 60 to 63. In a row that did not trigger, these hold a
    // piece of "NOT TRIG'D", which converts to 0.
    const auto at = [&rows](int row) { return rows.size() > row ? rows[row].mid(60, 4).trimmed().toInt() : 0; };
    // Rows 4 and 6 are the first main and the first delayed row at full frequency. HealthyRows
    // uses each number for both slopes and both signs, so a row that differs between them still
    // fails the comparison.
    return {at(4), at(6)};
}

// The first 47 characters run up to and including the slope sign, and the text after them has no
// levels left.
QString NotTriggered(const QString &row)
{
    // The same row with the levels replaced and the verdict turned.
    return row.left(47) + "        NOT TRIG'D         FAIL";
}

void expectHeading(const Bench &t)
{
    const QStringList lines = t.added();
    // A failure here leaves only this function, before the lines are indexed; the checks of the
    // caller still run.
    ASSERT_GE(lines.size(), 4) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], t.b.station().app.TestNames[8] + " - Test Trig / 2 of 2");
    EXPECT_EQ(lines[2], kHeader);
    EXPECT_EQ(lines[3], "");
}

struct BenchCase
{
    const char *profile;
    int autoAnswer;
    const char *model;
    const char *firmware;
    const char *fullMHz;
    bool byHand; // the delayed levels are set in the dialog
};
// Which way the delayed level is found depends on the scope's model and firmware, so the table
// mixes it with automatic and manual runs to show that the profile does not decide it.
const BenchCase kBenches[] = {
    {"auto", 6, "420A", "1.0e", "    350", false},
    {"manual", 0, "420A", "1.0e", "    350", false},
    {"auto", 6, "460", "3.1", "    500", false},   // a non-A model with newer firmware searches by itself
    {"manual", 0, "420", "2.5", "    350", true},  // older firmware: the technician sets the delayed levels
    {"auto", 6, "460", "1.0e", "    500", true},
};

TEST(TrigSensitivity, HealthyBenchPassesAllTenRowsInEveryMode)
{
    for (const BenchCase &c : kBenches) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.model + " " + c.firmware);
        Bench t(c.profile, c.autoAnswer, scope(c.model, c.firmware));
        t.run();
        expectHeading(t);
        // At least the one division the program asks for; searched alike, both systems agree.
        const FullLevels full = FoundFullLevels(t.rows());
        EXPECT_GE(full.main, 46);
        EXPECT_GE(full.delayed, 46);
        // In the dialog the level is approached from a different start, so equal results are
        // demanded only where the program searches for both.
        if (!c.byHand) {
            EXPECT_EQ(full.main, full.delayed);
        }
        EXPECT_EQ(t.rows().join("\n").toStdString(), HealthyRows(c.fullMHz, full).join("\n").toStdString());
        EXPECT_EQ(t.status(), 1);
        EXPECT_EQ(t.b.station().tests.CurrentTest, 8);
        // The notice comes once for the whole run, not before each dialog.
        EXPECT_EQ(t.asked(kNotice), c.byHand ? 1 : 0);
        // Four delayed rows, each with one dialog for the way up and one for the way down, make
        // eight.
        const QStringList byHand{kIncrease, kDecrease, kIncrease, kDecrease, kIncrease, kDecrease, kIncrease, kDecrease};
        EXPECT_EQ(t.captions(), c.byHand ? byHand : QStringList{});
        t.expectCleanBench();
    }
}

TEST(TrigSensitivity, SetUpFollowsModelAndFirmware)
{
    struct Case
    {
        const char *profile;
        int autoAnswer;
        const char *model;
        const char *firmware;
        bool longTriggerBar;
    };
    // Firmware 1.9 and 2.0 lie on either side of the limit for the plain 420, while the 420A gets
    // the long bar even with 1.0e.
    const Case cases[] = {
        {"auto", 6, "420A", "1.0e", true}, {"manual", 0, "420", "1.9", false}, {"manual", 0, "420", "2.0", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.firmware);
        Bench t(c.profile, c.autoAnswer, scope(c.model, c.firmware));
        t.run();
        const QStringList sent = t.sent();
        const QStringList setup{"DIS:GRA FRA", "CH1:IMP FIF", "HOR:TRIG:POS 60", "HOR:DEL:MOD TRIGA", "ACQ:NUMAV 4"};
        const qsizetype first = sent.indexOf(setup[0]);
        // indexOf gives -1 when the command was never sent, and the positions counted from it
        // below would then mean nothing.
        ASSERT_GE(first, 0);
        EXPECT_EQ(sent.mid(first, 5), setup);
        // The long bar is an extra step. Where it is left out, the sixth command is already the
        // one that follows it.
        EXPECT_EQ(sent.mid(first + 5, 1), QStringList{c.longTriggerBar ? "DIS:TRIGB LONG" : "MEASU:METH MINM"});
        // The main trigger is centred on the levels found before the delayed system is tried.
        EXPECT_EQ(sent.count("TRIG:MAI:LEV  0E-3"), 3);
        EXPECT_TRUE(sent.contains("TRIG:MAI:EDGE:SOU AUX"));
        EXPECT_EQ(sent.contains("CH1:IMP MEG"), c.autoAnswer == 0);
    }
}

TEST(TrigSensitivity, AnOffCentreTriggerIsCentredWithANegativeLevel)
{
    // The trigger point sits 3 mV above the set level: levels -18 and 12, centre -3.
    Bench t("auto", 6, scope("420A", "1.0e", [](BenchProfile &p) { p.set("Scope", "TriggerLevelError", "0.003"); }));
    t.run();
    ASSERT_EQ(t.rows().size(), 10);
    // The search moves in even steps, so a window shifted by 3 mV from -14 and 14 cannot end at
    // -17 and 11; it ends at -18 and 12.
    EXPECT_EQ(t.rows()[0].toStdString(), " 0.35 div     50 MHz         MAIN             +       -18 -   12 mV       PASS");
    // A negative level has no blank before the number, unlike the " 0" of a centred trigger.
    EXPECT_EQ(t.sent().count("TRIG:MAI:LEV -3E-3"), 3);
    EXPECT_EQ(t.status(), 1);
}

TEST(TrigSensitivity, MidLevelRoundsHalvesToEven)
{
    struct Case
    {
        int neg;
        int pos;
        int mid;
    };
    // -15 and 14 give -0.5 and so 0, -16 and 13 give -1.5 and so -2, and -17 and 12 give -2.5 and
    // again -2. Rounding halves away from zero would give -1 and -3 for the first and the last.
    const Case cases[] = {{-14, 14, 0}, {-15, 14, 0}, {-14, 15, 0}, {-16, 13, -2}, {-13, 16, 2},
                          {-17, 12, -2}, {-12, 17, 2}, {-18, 12, -3}, {-400, 398, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(MidLevel(c.neg, c.pos), c.mid) << c.neg << " " << c.pos;
}

TEST(TrigSensitivity, AWeakTriggerFailsExactlyItsRows)
{
    struct Case
    {
        const char *what;
        Adjust fault;
        // Row indices counted from 0.
        std::set<int> failing;
    };
    // Rows 0 to 3 are the 50 MHz rows, 4 to 7 those at full frequency and 8 and 9 the AUX rows, so
    // each fault must hit one group and leave the others as they are. The AUX rows fail alike
    // whether the input or the relay before it is at fault.
    const Case cases[] = {
        {"poor at high frequency", [](BenchProfile &p) { p.set("Scope", "TriggerSensitivityHighDiv", "3"); },
         {4, 5, 6, 7}},
        {"poor at 50 MHz", [](BenchProfile &p) { p.set("Scope", "TriggerSensitivityDiv", "0.5"); }, {0, 1, 2, 3}},
        {"deaf AUX input", [](BenchProfile &p) { p.set("Scope", "AuxSensitivity", "6"); }, {8, 9}},
        {"AUX relay stuck open", [](BenchProfile &p) { p.set("Router1", "StuckOpen", "A5"); }, {8, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bench t("auto", 6, scope("420A", "1.0e", c.fault));
        t.run();
        const QStringList rows = t.rows();
        // If rows 4 and 6 failed, their levels are read as 0. This does no harm, as NotTriggered
        // replaces the levels of those rows in the comparison.
        const QStringList healthy = HealthyRows("    350", FoundFullLevels(rows));
        ASSERT_EQ(rows.size(), 10) << rows.join("\n").toStdString();
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(rows[i].toStdString(), (c.failing.count(i) ? NotTriggered(healthy[i]) : healthy[i]).toStdString()) << i;
        EXPECT_EQ(t.status(), -1);
        t.expectCleanBench();
    }
}

// The technician answers every dialog but the first, which the case answers itself.
void answerFirstDialog(Bench &t, const std::function<void(DelayedTrigControls &)> &first)
{
    SimTechnician &technician = t.b.technician();
    // The count is shared because the handler lives on after this function returns, and copies of
    // it must go on counting together.
    auto shown = std::make_shared<int>(0);
    t.b.forms().setDelayedTrigHandler([&technician, shown, first](DelayedTrigControls &d) {
        if ((*shown)++ == 0)
            first(d);
        else
            technician.setDelayedTrigLevel(d);
    });
}

TEST(TrigSensitivity, NoTriggerWhileIncreasingSkipsTheDecreaseAndFailsTheRow)
{
    struct Case
    {
        const char *what;
        std::function<void(DelayedTrigControls &)> first;
    };
    // The first dialog belongs to row 2, the delayed trigger on the positive slope, and asks for
    // an increase. Each case ends that search without a level.
    const Case cases[] = {
        {"Won't Trig", [](DelayedTrigControls &d) { d.wontTrig(); }},
        {"ran beyond +400 mV",
         [](DelayedTrigControls &d) {
             while (d.isOpen())
                 d.clickLevel(DelayedTrigDialog::CoarseUp);
         }},
        {"ran beyond -400 mV",
         [](DelayedTrigControls &d) {
             // The downward buttons start disabled in this dialog; one click upwards frees them,
             // and without it the loop would never end.
             d.clickLevel(DelayedTrigDialog::CoarseUp);
             while (d.isOpen())
                 d.clickLevel(DelayedTrigDialog::CoarseDown);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bench t("manual", 0, scope("420", "1.0e"));
        answerFirstDialog(t, c.first);
        t.run();
        QStringList expected = HealthyRows("    350", FoundFullLevels(t.rows()));
        expected[2] = NotTriggered(expected[2]);
        EXPECT_EQ(t.rows().join("\n").toStdString(), expected.join("\n").toStdString());
        // One fewer than the usual eight, because the decrease of the failed row is not asked for.
        // The second caption is therefore the increase of the next row.
        EXPECT_EQ(t.captions().size(), 7);
        EXPECT_EQ(t.captions().mid(0, 2), (QStringList{kIncrease, kIncrease}));
        EXPECT_EQ(t.status(), -1);
        t.expectCleanBench();
    }
}

// -400 mV is the last level the dialog keeps open: confirmed there, it is a trigger.
TEST(TrigSensitivity, ALevelConfirmedAtMinus400CountsAsTriggered)
{
    Bench t("manual", 0, scope("420", "1.0e"));
    answerFirstDialog(t, [](DelayedTrigControls &d) {
        d.clickLevel(DelayedTrigDialog::CoarseUp);
        // One more coarse click would give -410 and close the dialog as out of range, so the loop
        // has to stop at the limit itself.
        while (d.isOpen() && d.level() > -400)
            d.clickLevel(DelayedTrigDialog::CoarseDown);
        d.trigd();
    });
    t.run();
    ASSERT_EQ(t.rows().size(), 10);
    EXPECT_TRUE(t.rows()[2].contains(FormatNumber(-400, 10) + " - ")) << t.rows()[2].toStdString();
    EXPECT_TRUE(t.rows()[2].endsWith(" PASS")) << t.rows()[2].toStdString();
}

TEST(TrigSensitivity, OneDirectionFoundByHandIsNotATrigger)
{
    // Found while increasing, Won't Trig while decreasing: one level is not enough.
    Bench t("manual", 0, scope("420", "1.0e"));
    SimTechnician &technician = t.b.technician();
    auto shown = std::make_shared<int>(0);
    t.b.forms().setDelayedTrigHandler([&technician, shown](DelayedTrigControls &d) {
        // The second dialog is the decrease that belongs to row 2.
        if ((*shown)++ == 1)
            d.wontTrig();
        else
            technician.setDelayedTrigLevel(d);
    });
    t.run();
    ASSERT_EQ(t.rows().size(), 10);
    // The levels passed in do not matter, since NotTriggered cuts them off.
    EXPECT_EQ(t.rows()[2].toStdString(), NotTriggered(HealthyRows("    350", {})[2]).toStdString());
    // All eight dialogs appear: a miss on the way down leaves nothing to skip, unlike one on the
    // way up.
    EXPECT_EQ(t.captions().size(), 8);
    EXPECT_EQ(t.status(), -1);
}

TEST(TrigSensitivity, CancelKeepsTheRowsWrittenAndStops)
{
    struct Case
    {
        const char *what;
        QString prompt;  // the operator cancels this question ...
        bool inDialog;   // ... or the first delayed-level dialog
        int rows;
        int dialogs;
    };
    // The last two numbers are the rows written and the dialogs shown by then. The notice comes
    // after the two main rows at 50 MHz, the AUX wiring after the first eight rows.
    const Case cases[] = {
        {"connection", "Connect the Signal Generator to CH 1.", false, 0, 0},
        {"firmware notice", kNotice, false, 2, 0},
        {"dialog", {}, true, 2, 1},
        {"AUX wiring", "Disconnect the Signal Generator from CH 1", false, 8, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bench t("manual", 0, scope("420", "1.0e"));
        // Set beforehand, so that the case without a report can show that the status is left as it
        // was.
        t.b.station().tests.TestStatus[8] = -1;
        const QString prompt = c.prompt;
        if (!prompt.isEmpty())
            t.b.op().setRule([prompt](const ScriptedOperator::Question &q) {
                // Comparing only the start lets a case name a long question by its first words.
                return q.text.startsWith(prompt) ? MessageFlags::Cancel : 0;
            });
        if (c.inDialog)
            answerFirstDialog(t, [](DelayedTrigControls &d) { d.cancel(); });
        t.run();
        const QStringList rows = t.rows();
        // Levels of rows that were never written are read as 0, but only the rows before the
        // cancellation are compared.
        EXPECT_EQ(rows.mid(0, c.rows).join("\n").toStdString(),
                  HealthyRows("    350", FoundFullLevels(rows)).mid(0, c.rows).join("\n").toStdString());
        if (c.rows > 0) {
            EXPECT_EQ(rows.mid(c.rows), (QStringList{"", "TEST SEQUENCE TERMINATED BY OPERATOR."}));
        }
        EXPECT_EQ(t.captions().size(), c.dialogs);
        if (c.rows == 0) {
            // Cancelled at the first question, the test has not written even its heading.
            EXPECT_TRUE(t.added().isEmpty());
            EXPECT_EQ(t.status(), -1); // no verdict recorded
        }
        // Cancelling a dialog sets this mark, and the run must take it back before it returns, or
        // the next test would start as aborted.
        EXPECT_FALSE(t.b.station().tests.TestAborted);
    }
}

} // namespace

namespace {

// Runs action once the oscilloscope has received the command, as a person would react to what the
// instrument shows; polled every 10 ms of simulated time.
void WhenSent(Bench &t, const QByteArray &command, const std::function<void()> &action)
{
    VirtualClock &clock = t.b.clock();
    const TdsScope *scope = t.b.bench().scope();
    // The function schedules itself again, so it needs a handle on itself. A weak one avoids a
    // cycle that would never be freed; the bench's list holds the strong one.
    auto watch = std::make_shared<std::function<void()>>();
    *watch = [&clock, scope, command, action, weak = std::weak_ptr<std::function<void()>>(watch)] {
        if (scope->recorded().contains(command)) {
            // Returns without scheduling again, so the action runs only once even if the command
            // is sent repeatedly.
            action();
            return;
        }
        if (auto self = weak.lock())
            clock.schedule(clock.now() + 0.01, *self);
    };
    clock.schedule(clock.now(), *watch);
    t.keep.push_back(watch);
}

TEST(TrigSensitivity, ExitTestStopsALevelSearchAtOnce)
{
    // A trigger that never fires: every search would run through all its levels.
    Bench t("auto", 6, scope("420A", "1.0e", [](BenchProfile &p) {
                p.set("Scope", "TriggerSensitivityDiv", "5");
                p.set("Scope", "TriggerSensitivityHighDiv", "5");
            }));
    t.b.station().tests.TestStatus[8] = -1;
    Station &station = t.b.station();
    WhenSent(t, "TRIG:MAI:LEV -40E-3", [&station] { station.tests.TestAborted = true; });
    t.run();
    int levels = 0;
    for (const QString &command : t.sent())
        levels += command.startsWith("TRIG:MAI:LEV") ? 1 : 0;
    // A few commands may still go out around the moment of the abort, so this is an upper bound
    // and not an exact count.
    EXPECT_LE(levels, 8);
    // Looks for result rows only, since other lines may follow the heading when a run is stopped.
    EXPECT_TRUE(t.rows().filter("MHz").isEmpty()) << t.added().join("\n").toStdString();
    EXPECT_EQ(t.status(), -1); // no verdict
}

TEST(TrigSensitivity, UnreadableStateRepliesAreNotATrigger)
{
    Bench t("auto", 6, scope("420A", "1.0e"));
    TdsScope *scope = t.b.bench().scope();
    // The replies turn unreadable only with the switch to the AUX input, so the eight rows before
    // it are measured normally and the two AUX rows must fail.
    WhenSent(t, "TRIG:MAI:EDGE:SOU AUX", [scope] { scope->faults().garbage = true; });
    t.run();
    const QStringList rows = t.rows();
    // Rows 8 and 9 are read by index below; further lines after them are allowed.
    ASSERT_GE(rows.size(), 10);
    const QStringList healthy = HealthyRows("    350", FoundFullLevels(rows));
    EXPECT_EQ(rows.mid(0, 8), healthy.mid(0, 8));
    EXPECT_EQ(rows[8].toStdString(), NotTriggered(healthy[8]).toStdString());
    EXPECT_EQ(rows[9].toStdString(), NotTriggered(healthy[9]).toStdString());
    EXPECT_EQ(t.status(), -1);
}

} // namespace
