/*
 * Runs DeltaTime on a simulated bench and checks the single result row, the status and the
 * operator's prompts. A case picks a profile and a model, and the model decides which Family of
 * scale, marker period and limits the row must show. expectResult rebuilds the fixed part of the
 * row with the program's own formatter and parses what is left as the measured value. The
 * remaining tests spoil the timebase, the marker or the reading, or cancel at a prompt, and check
 * how the run ends.
 */
#include "core/Format.h"
#include "program/MainProgram.h"
#include "core/MessageFlags.h"
#include "runner/TestFrame.h"
#include "sim/TdsScope.h"
#include "support/StartedBench.h"
#include "verification/DeltaTime.h"
#include "station/AppState.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using Adjust = StartedBench::Adjust;

// The status is read from entry 5, the same index the title check uses for the test's name.
struct Bench : StartedBench
{
    using StartedBench::StartedBench;
    int status() const { return b.station().tests.TestStatus[5]; }
    bool asked(const QString &text) const
    {
        for (const auto &q : b.op().questions())
            if (q.text == text)
                return true;
        return false;
    }
};

// Sets the model first and then applies the further change, if there is one, so that change has
// the last word.
Adjust model(const char *code, const Adjust &more = {})
{
    return [code, more](BenchProfile &p) {
        p.set("Scope", "Model", code);
        if (more)
            more(p);
    };
}

const char *const kHeader = "HOR SCALE     TIME MARKERS       LIMITS           MEASURED             PASS/FAIL";

// The row's values for a family, the limits written out as the accuracy formula gives them.
struct Family
{
    float scale;
    float period;
    float low;
    float high;
};
// The limits lie evenly around the marker period: 10 ns plus and minus 0.3415 ns gives 9.6585 to
// 10.3415 ns. For the other family it is 50 ns plus and minus 0.4075 ns.
const Family kAFamily{2e-9f, 10e-9f, 9.6585e-9f, 10.3415e-9f};
const Family kOtherFamily{5e-9f, 50e-9f, 49.5925e-9f, 50.4075e-9f};

// The single row: heading, fixed columns, the measured field, thirteen blanks and the verdict.
void expectResult(const Bench &t, const Family &f, const QString &verdict)
{
    const QStringList lines = t.added();
    // At least five lines are needed before the indexing below. A caller that wants exactly one
    // row checks the count itself.
    ASSERT_GE(lines.size(), 5) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], t.b.station().app.TestNames[5] + " - Timebase / 1 of 2");
    EXPECT_EQ(lines[2], kHeader);
    EXPECT_EQ(lines[3], "");
    const QString row = lines[4];
    SCOPED_TRACE(row.toStdString());
    const QString prefix = FormatEng(f.scale, "s/div", 2) + FormatEng(f.period, "s", 11) + FormatEng(f.low, "", 6.4f)
        + "-" + FormatEng(f.high, "s", 3.4f);
    const QString tail = QString(13, ' ') + verdict;
    ASSERT_TRUE(row.startsWith(prefix)) << prefix.toStdString();
    ASSERT_TRUE(row.endsWith(tail));
    // What lies between the fixed prefix and the blanks with the verdict is the measured field,
    // whatever its width.
    const QString field = row.mid(prefix.size(), row.size() - prefix.size() - tail.size());
    // The value is parsed only for a passing row, because a failing one may show something that is
    // no number.
    if (verdict == " PASS" || verdict == ">PASS") {
        const auto value = SimTechnician::engineeringValue(field, "s");
        ASSERT_TRUE(value.has_value()) << field.toStdString();
        // The limits are widened by 0.01 percent to allow for rounding in the printed value, so
        // 9.6585 ns accepts readings down to about 9.6575 ns.
        EXPECT_GE(*value, f.low * 0.9999);
        EXPECT_LE(*value, f.high * 1.0001);
    }
}

struct ModeCase
{
    const char *profile;
    int autoAnswer;
    const char *model;
    const Family *family;
};
// The profile changes how the measurement is made but not the expected row: only the 420A uses the
// first family, on either profile.
const ModeCase kModes[] = {
    {"auto", 6, "420A", &kAFamily},   // automatic mode
    {"manual", 0, "420A", &kAFamily}, // the oscilloscope alone
    {"auto", 6, "420", &kOtherFamily},
    {"manual", 0, "420", &kOtherFamily},
    {"tds410", 6, "410", &kOtherFamily},
    {"manual", 0, "410", &kOtherFamily},
};

TEST(DeltaTime, NominalRunPassesOnEveryBenchAndFamily)
{
    for (const ModeCase &m : kModes) {
        SCOPED_TRACE(std::string(m.profile) + " " + m.model);
        Bench t(m.profile, m.autoAnswer, model(m.model));
        DeltaTime(t.b.station());
        expectResult(t, *m.family, " PASS");
        EXPECT_EQ(t.added().size(), 5);
        EXPECT_EQ(t.status(), 1);
        EXPECT_EQ(t.b.station().tests.CurrentTest, 5);
        t.expectCleanBench();
    }
}

TEST(DeltaTime, ManualPromptNamesTheMarkerPeriod)
{
    struct Case
    {
        const char *model;
        const char *prompt;
    };
    const Case cases[] = {
        {"420A", "Connect the a Time Mark Generator to CH 1.\nSet it to 10 ns."},
        {"410", "Connect the a Time Mark Generator to CH 1.\nSet it to 50 ns."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        Bench t("manual", 0, model(c.model));
        DeltaTime(t.b.station());
        QStringList seen;
        for (const auto &q : t.b.op().questions())
            seen << q.text;
        const QString expected = QString::fromLatin1(c.prompt);
        // The engineering field's blanks before the number are the formatter's; the words are fixed.
        bool found = false;
        // Removing blanks on both sides leaves the line break and the words in place. The copies
        // are needed because remove changes the string it is called on.
        for (const QString &s : seen)
            found = found || (s.startsWith("Connect the a Time Mark Generator to CH 1.\nSet it to")
                              && QString(s).remove(' ') == QString(expected).remove(' '));
        EXPECT_TRUE(found) << seen.join(" | ").toStdString();
    }
}

TEST(DeltaTime, AFaultyTimebaseOrMarkerFailsTheRow)
{
    // 50000 ppm is 5 percent, or 0.5 ns on the 10 ns period, which is beyond the 0.3415 ns allowed
    // on either side.
    const Adjust faults[] = {
        [](BenchProfile &p) { p.set("Scope", "TimeBaseErrorPpm", "50000"); },
        [](BenchProfile &p) { p.set("CalibrationGenerator", "MarkerErrorPpm", "50000"); },
    };
    for (const Adjust &fault : faults) {
        Bench t("auto", 6, model("420A", fault));
        DeltaTime(t.b.station());
        expectResult(t, kAFamily, " FAIL");
        EXPECT_EQ(t.status(), -1);
        t.expectCleanBench();
    }
}

TEST(DeltaTime, CancelBeforeAnyReadingRecordsNoVerdict)
{
    const char *const prompts[] = {"Connect the a Time Mark Generator"};
    for (const char *at : prompts) {
        Bench t("manual", 0);
        // Set before the run, so a recorded pass would be seen as a change to 1.
        t.b.station().tests.TestStatus[5] = -1;
        const QString start = QString::fromLatin1(at);
        t.b.op().setRule([start](const ScriptedOperator::Question &q) {
            return q.text.startsWith(start) ? MessageFlags::Cancel : 0;
        });
        DeltaTime(t.b.station());
        EXPECT_TRUE(t.added().isEmpty()) << t.added().join("\n").toStdString();
        EXPECT_EQ(t.status(), -1);
        EXPECT_FALSE(t.b.station().tests.TestAborted);
    }
}

// Once the period measurement is set up, the reading is spoiled: 9.9E37 (nothing measurable) or bytes
// that are no number. Either is shown as read and fails the row.
TEST(DeltaTime, UnusableReadingFailsTheRow)
{
    struct Case
    {
        const char *name;
        std::function<void(TdsScope &)> spoil;
    };
    const Case cases[] = {
        {"not measurable", [](TdsScope &scope) { scope.deliver("MEASU:MEAS1:STATE OFF"); }},
        {"unreadable", [](TdsScope &scope) { scope.faults().garbage = true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench t("auto", 6, model("420A"));
        TdsScope *scope = t.b.bench().scope();
        ASSERT_NE(scope, nullptr);
        // The watcher below looks for a command in the recorded list and would never act without
        // recording.
        scope->setRecording(true);
        // Watches the scope's messages on the bench clock; the period measurement's averaging starts it.
        std::function<void()> watch = [&] {
            // Looks for the whole message, not a part of one. Until it appears the watcher
            // schedules itself again 0.05 s later; once it has spoiled the reading it stops. It
            // captures by reference, so the watcher, the scope pointer and the case must stay
            // alive during the run.
            if (scope->recorded().contains("ACQ:MOD AVE;NUMAV 8"))
                c.spoil(*scope);
            else
                t.b.clock().schedule(t.b.clock().now() + 0.05, watch);
        };
        t.b.clock().schedule(t.b.clock().now() + 0.05, watch);
        DeltaTime(t.b.station());
        const QStringList lines = t.added();
        ASSERT_EQ(lines.size(), 5) << lines.join("\n").toStdString();
        // Only the end of the row is checked, since the measured field holds whatever was read.
        EXPECT_TRUE(lines[4].endsWith(QString(13, ' ') + " FAIL")) << lines[4].toStdString();
        EXPECT_EQ(t.status(), -1);
    }
}

// A marker frequency the operator will not have corrected ends the test at the source check.
TEST(DeltaTime, CancelAtTheSourceCheckRecordsNoVerdict)
{
    Bench t("auto", 6, model("420A", [](BenchProfile &p) { p.set("CalibrationGenerator", "MarkerErrorPpm", "200000"); }));
    // Starts at 1 here, so a recorded failure would show up as -1.
    t.b.station().tests.TestStatus[5] = 1;
    bool asked = false;
    t.b.op().setRule([&asked](const ScriptedOperator::Question &q) {
        if (!q.title.contains("Frequency Error"))
            return 0;
        asked = true;
        // The remainder by 16 keeps the low four bits of the flags. A value of 4 is answered with
        // No and every other value with Cancel, so the correction is refused whichever set of
        // buttons the question offers.
        return q.flags % 16 == 4 ? int(MessageFlags::No) : int(MessageFlags::Cancel);
    });
    DeltaTime(t.b.station());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(t.added().isEmpty()) << t.added().join("\n").toStdString();
    EXPECT_EQ(t.status(), 1);
}

} // namespace
