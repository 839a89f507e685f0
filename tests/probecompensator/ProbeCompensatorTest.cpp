/*
 * Runs ProbeComp on a simulated bench and checks the two report rows it adds, the status it stores
 * for test 9 and the questions it asks. A test starts a Bench from a profile, an automatic answer
 * and, where needed, a change to the profile that plants a fault. The stored statuses of the
 * prerequisite tests 2 and 5 and any rule for the operator's answers must be in place before
 * ProbeComp is called, since it consults them on its way. A status of 1 means passed and -1
 * failed.
 */
#include "core/Format.h"
#include "program/MainProgram.h"
#include "core/MessageFlags.h"
#include "runner/TestFrame.h"
#include "support/StartedBench.h"
#include "verification/ProbeCompensator.h"
#include "verification/ProcedureSteps.h"
#include "station/AppState.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using Adjust = StartedBench::Adjust;

struct Bench : StartedBench
{
    using StartedBench::StartedBench;
    // Writes the stored status directly, indexed by test number and without a check of the value,
    // so a damaged one can be planted as well.
    void setStatus(int test, int value) { b.station().tests.TestStatus[static_cast<size_t>(test)] = value; }
    // Compares only the beginning, so a long question can be recognised by its first words.
    bool asked(const QString &start) const
    {
        for (const auto &q : b.op().questions())
            if (q.text.startsWith(start))
                return true;
        return false;
    }
};

// The returned function keeps the pointer and not a copy of the text, so the code must outlive it,
// as a string literal does.
Adjust model(const char *code)
{
    return [code](BenchProfile &p) { p.set("Scope", "Model", code); };
}

const char *const kHeader = "PARAMETER                  LIMITS               MEASURED               PASS/FAIL";
// The limits are 5 % either side of the nominal 1000 Hz, and in the next line of 0.5 V. Both
// prefixes are built before main runs, so FormatEng must not rely on globals of other source files
// that are set up at run time.
const QString kFrequencyPrefix = "FREQUENCY" + FormatEng(950, "Hz", 1204) + "-" + FormatEng(1050, "Hz", 104);
const QString kAmplitudePrefix = "AMPLITUDE" + FormatEng(0.475f, "V", 16) + " - " + FormatEng(0.525f, ";V", 3);

// The two rows after the heading: fixed text, the measured field, the gap and a verdict.
void expectRows(const Bench &t, const QString &frequencyVerdicts, const QString &amplitudeVerdicts)
{
    const QStringList lines = t.added();
    // Later lines index into the list, so the count must be settled first: a blank line, the
    // title, the column heads, another blank line and the two rows.
    ASSERT_EQ(lines.size(), 6) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], t.b.station().app.TestNames[9] + " - Test Output Signals / 1 of 1");
    EXPECT_EQ(lines[2], kHeader);
    EXPECT_EQ(lines[3], "");
    const QString frequency = lines[4];
    const QString amplitude = lines[5];
    EXPECT_TRUE(frequency.startsWith(kFrequencyPrefix)) << frequency.toStdString();
    EXPECT_TRUE(amplitude.startsWith(kAmplitudePrefix)) << amplitude.toStdString();
    // The measured value itself is free to vary, but its field must be as wide as that of the
    // nominal value. After it come a gap of 16 characters, 17 in the amplitude row, and a verdict
    // of 5.
    EXPECT_EQ(frequency.size(), kFrequencyPrefix.size() + FormatEng(1000, "Hz", 904).size() + 16 + 5);
    EXPECT_EQ(amplitude.size(), kAmplitudePrefix.size() + FormatEng(0.5f, "V", 16).size() + 17 + 5);
    // The argument can hold several allowed verdicts in one string. In " PASS>PASS" both " PASS"
    // and ">PASS" are found, while " FAIL" allows only itself.
    EXPECT_TRUE(frequencyVerdicts.contains(frequency.right(5))) << frequency.toStdString();
    EXPECT_TRUE(amplitudeVerdicts.contains(amplitude.right(5))) << amplitude.toStdString();
    EXPECT_EQ(frequency.mid(kFrequencyPrefix.size() + FormatEng(1000, "Hz", 904).size(), 16), QString(16, ' '));
}

struct ModeCase
{
    const char *profile;
    int autoAnswer;
    const char *model;
};
// The order matters: ProfileFaultFailsTheRow takes the first two entries by index as its automatic
// and its manual case.
const ModeCase kModes[] = {
    {"auto", 6, "420A"},
    {"manual", 0, "420A"},
    {"tds410", 6, "410"},
    {"manual", 0, "410"},
};

TEST(ProbeCompensator, NominalRunPassesInEveryMode)
{
    for (const ModeCase &m : kModes) {
        SCOPED_TRACE(std::string(m.profile) + " " + m.model);
        Bench t(m.profile, m.autoAnswer, model(m.model));
        t.setStatus(2, 1);
        t.setStatus(5, 1);
        ProbeComp(t.b.station());
        expectRows(t, " PASS>PASS", " PASS>PASS");
        EXPECT_EQ(t.status(9), 1);
        // With both prerequisites passed, the manual modes must not show the notice either.
        EXPECT_FALSE(t.asked("The following tests must have passed"));
        t.expectCleanBench();
    }
}

TEST(ProbeCompensator, ProfileFaultFailsTheRow)
{
    struct Case
    {
        const char *key;
        const char *value;
        bool frequencyFails;
    };
    const Case cases[] = {{"ProbeCompFrequency", "1060", true}, {"ProbeCompAmplitude", "0.56", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        for (const ModeCase &m : {kModes[0], kModes[1]}) {
            Bench t(m.profile, m.autoAnswer, [&c](BenchProfile &p) { p.set("Scope", c.key, c.value); });
            t.setStatus(2, 1);
            t.setStatus(5, 1);
            ProbeComp(t.b.station());
            // 1060 Hz is above the limit of 1050 and 0.56 V above that of 0.525. Only the row
            // concerned may fail, yet one failed row is enough to make the whole test -1.
            expectRows(t, c.frequencyFails ? " FAIL" : " PASS>PASS", c.frequencyFails ? " PASS>PASS" : " FAIL");
            EXPECT_EQ(t.status(9), -1);
            t.expectCleanBench();
        }
    }
}

// The amplitude reference takes out the channel's gain error, so a gain fault alone still passes.
TEST(ProbeCompensator, ReferenceCorrectsTheChannelGain)
{
    // A gain error of 8 % would show 0.5 V as 0.54 V, above the limit of 0.525, so the amplitude
    // row can pass only if the reference is applied.
    Bench t("auto", 6, [](BenchProfile &p) { p.set("Scope", "CH1.GainError", "0.08"); });
    ProbeComp(t.b.station());
    expectRows(t, " PASS>PASS", " PASS>PASS");
    t.expectCleanBench();
}

struct PrerequisiteCase
{
    int dcGain;
    int deltaTime;
    bool skipReference;
    const char *notice; // the two status lines' texts
    // The frequency is graded only when test 5 has passed. The amplitude is graded when test 2 has
    // passed or when the reference was taken, which is why the first case gets a verdict despite
    // the failed test 2.
    bool frequencyGraded;
    bool amplitudeGraded;
};

TEST(ProbeCompensator, ManualRunWithoutPrerequisitesMarksTheAffectedRows)
{
    const PrerequisiteCase cases[] = {
        {-1, 1, false, "FAIL|PASS", true, true},  // the PG506 reference makes the amplitude valid
        {-1, 1, true, "FAIL|PASS", true, false},
        {1, 0, false, "PASS|N/A", false, true},
        {-5, -1, true, "N/A|FAIL", false, false},  // a damaged stored value
    };
    for (const PrerequisiteCase &c : cases) {
        SCOPED_TRACE(c.notice);
        Bench t("manual", 0);
        t.setStatus(2, c.dcGain);
        t.setStatus(5, c.deltaTime);
        // Starting from a failed verdict makes the two outcomes distinguishable at the end: a
        // complete run turns it into 1, an incomplete one must not touch it.
        t.setStatus(9, -1);
        if (c.skipReference)
            t.b.op().setRule([](const ScriptedOperator::Question &q) {
                return q.text.startsWith("For best accuracy") ? MessageFlags::Cancel : 0;
            });
        ProbeComp(t.b.station());
        const QStringList texts = QString(c.notice).split('|');
        const QString notice = "The following tests must have passed to run this test:\n\n"
            + t.b.station().app.TestNames[2] + "  (" + texts[0] + ")\n" + t.b.station().app.TestNames[5] + "  ("
            + texts[1] + ")\n\nIf you choose to continue the test will run but may not indicate\n"
                         "PASS or FAIL on the affected test(s).";
        EXPECT_TRUE(t.asked(notice));
        // A row without its prerequisite is still measured and printed in full; only the verdict
        // is replaced by question marks.
        expectRows(t, c.frequencyGraded ? " PASS>PASS" : " ????", c.amplitudeGraded ? " PASS>PASS" : " ????");
        const bool complete = c.frequencyGraded && c.amplitudeGraded;
        EXPECT_EQ(t.status(9), complete ? 1 : -1); // an ungraded run leaves the old verdict
        t.expectCleanBench();
    }
}

TEST(ProbeCompensator, NoAtThePrerequisiteNoticeEndsBeforeTheTestBegins)
{
    Bench t("manual", 0);
    t.setStatus(2, -1);
    t.setStatus(5, 1);
    t.b.op().setRule([](const ScriptedOperator::Question &q) {
        return q.text.startsWith("The following tests") ? MessageFlags::Cancel : 0;
    });
    ProbeComp(t.b.station());
    EXPECT_TRUE(t.added().isEmpty());
    // The refusal must take effect before the operator is asked to connect anything.
    EXPECT_FALSE(t.asked("Connect a BNC cable"));
    // This test never sets the status of test 9, so 0 shows that nothing was stored.
    EXPECT_EQ(t.status(9), 0);
}

TEST(ProbeCompensator, AutomaticModeSkipsThePrerequisites)
{
    Bench t("auto", 6);
    // One prerequisite failed and the other was not run, which in manual mode would bring up the
    // notice and leave rows ungraded. Here both rows get their verdict.
    t.setStatus(2, -1);
    t.setStatus(5, 0);
    ProbeComp(t.b.station());
    EXPECT_FALSE(t.asked("The following tests"));
    expectRows(t, " PASS>PASS", " PASS>PASS");
    EXPECT_EQ(t.status(9), 1);
}

TEST(ProbeCompensator, PrerequisiteStatusTextForAnyStoredValue)
{
    // Only exactly -1 and 1 have a text of their own; any other number, such as 2 or -7, reads as
    // not available.
    const std::pair<int, const char *> cases[] = {{-1, "FAIL"}, {0, "N/A"}, {1, "PASS"}, {2, "N/A"}, {-7, "N/A"}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(PrerequisiteStatusText(value), text) << value;
}

// With the compensator's route broken there is never a signal: an operator who keeps answering OK is
// asked a bounded number of times, then the test ends without a verdict.
TEST(ProbeCompensator, MissingSignalConfirmedAgainAndAgainEndsWithoutVerdict)
{
    Bench t("auto", 6, [](BenchProfile &p) { p.set("Router2", "StuckOpen", "A5"); });
    t.setStatus(9, -1);
    ProbeComp(t.b.station());
    int prompts = 0;
    for (const auto &q : t.b.op().questions())
        prompts += q.text == "Low amplitude. Check the setup" ? 1 : 0;
    // An exact count catches both an endless repetition cut short elsewhere and a test that gives
    // up too early.
    EXPECT_EQ(prompts, kMaxLowSignalPrompts);
    // Not even the title and column heads may be in the report, as they would announce rows that
    // never come.
    EXPECT_TRUE(t.added().isEmpty()) << t.added().join("\n").toStdString();
    EXPECT_EQ(t.status(9), -1);
}

} // namespace
