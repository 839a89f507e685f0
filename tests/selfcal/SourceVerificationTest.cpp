/*
 * Exercises VerifySource against a simulated bench: the program is started, a sine is put on CH1,
 * and the source is then measured on the oscilloscope and corrected where needed. The results are
 * read from the scripted operator's record, TestAborted and the scope's own settings. startUp has
 * to run before applySignal, because the roster filled there decides how the signal is connected.
 * Generator faults go into the profile before the bench is built.
 */
#include "bus/DeviceMessaging.h"
#include "equipment/SignalGenerator.h"
#include "equipment/SignalRouter.h"
#include "program/MainProgram.h"
#include "core/MessageFlags.h"
#include "scope/SourceVerification.h"
#include "sim/SmeGenerator.h"
#include "support/BenchStation.h"
#include "station/Roster.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The answer is queued before FormActivate because the mode is settled there, as the check right
// after it shows. The record is cleared afterwards so that later counts leave out the start-up
// questions.
void startUp(BenchStation &b, bool autoMode)
{
    FormLoad(b.station(), {});
    if (b.station().roster.SGDevice != 0)
        b.op().queueAnswer(autoMode ? MessageFlags::Yes : MessageFlags::No);
    FormActivate(b.station());
    ASSERT_EQ(b.station().tests.AutoMode, autoMode);
    b.op().clearRecord();
    // A run that keeps asking is a fault: stop it rather than loop.
    b.op().setRule([&b](const ScriptedOperator::Question &q) {
        // While the record holds up to 20 questions the rule returns 0; beyond that it answers No
        // to button set 4 and Cancel to the others.
        if (b.op().questions().size() <= 20)
            return 0;
        return MessageFlags::buttonSet(q.flags) == 4 ? int(MessageFlags::No) : int(MessageFlags::Cancel);
    });
}

// Puts a sine of the given frequency and amplitude on CH1 and sets the scope to see a few periods.
void applySignal(BenchStation &b, double hertz, double vpp)
{
    Station &st = b.station();
    if (st.roster.SGDevice != 0) {
        // SetSG takes megahertz, so 10e6 is passed as 10, while the hand-set path below keeps
        // hertz.
        SetRoute(st, "CH1,SG");
        SetSG(st, static_cast<float>(hertz / 1e6), static_cast<float>(vpp));
    } else {
        BenchSignalPath &path = b.bench().signalPath();
        path.connectByHand(ScopeInput::CH1, BenchSource::Generator);
        path.manual().generatorFrequency = hertz;
        path.manual().generatorAmplitude = vpp;
        path.manual().generatorOn = true;
    }
    // At 0.5 V per division 2 Vpp covers four divisions and 3 Vpp six. At 200 ns per division a 10
    // MHz sine makes two periods per division.
    DevWrite(st, st.scope.ScopeDevice, "SEL:CH1 ON;:CH1:COUP DC;SCA 0.5;:HOR:MAI:SCA 2E-7");
}

QStringList titles(BenchStation &b)
{
    QStringList out;
    for (const auto &q : b.op().questions())
        out.append(q.title);
    return out;
}

void expectCleanBench(BenchStation &b)
{
    EXPECT_TRUE(b.bench().errorLog().isEmpty()) << b.bench().errorLog().describe().toStdString();
    EXPECT_TRUE(b.technician().notUnderstood().isEmpty()) << b.technician().notUnderstood().join("\n").toStdString();
}

// Headers are on during the queries so that the replies name their settings, and off on return
// whatever they were before. The text covers acquisition and measurement settings, not channels or
// time base.
QString scopeSettings(BenchStation &b)
{
    Station &st = b.station();
    const int scope = st.scope.ScopeDevice;
    DevWrite(st, scope, "HEAD ON");
    const QString text = DevQuery(st, scope, "ACQ?") + DevQuery(st, scope, "MEASU:IMM?") + DevQuery(st, scope, "MEASU:METH?")
                         + DevQuery(st, scope, "MEASU:MEAS1?") + DevQuery(st, scope, "MEASU:MEAS2?");
    DevWrite(st, scope, "HEAD OFF");
    return text;
}

// The snapshot is taken after applySignal, so it holds the state VerifySource must put back, not
// the one left by start-up.
TEST(VerifySource, WithinToleranceAsksNothingAndRestoresTheScope)
{
    for (const char *profile : {"auto", "manual"}) {
        SCOPED_TRACE(profile);
        BenchStation b(profile);
        startUp(b, QString(profile) == "auto");
        applySignal(b, 10e6, 2.0);
        const QString before = scopeSettings(b);
        VerifySource(b.station(), b.station().scope.ScopeDevice, 10, 10, 2, 5);
        EXPECT_TRUE(b.op().questions().isEmpty()) << titles(b).join(", ").toStdString();
        for (const auto &q : b.op().questions().mid(0, 3))
            ADD_FAILURE() << q.text.toStdString();
        EXPECT_FALSE(b.station().tests.TestAborted);
        EXPECT_EQ(scopeSettings(b), before);
        expectCleanBench(b);
    }
}

// The output stays at 11.5 MHz, 15 % above the target: outside the 10 % tolerance but below the 35
// % warning. The measured value never moves while the setting keeps falling, so the setting tells
// how many corrections were made before each question.
TEST(VerifySource, PersistentFrequencyErrorGivesFiveCorrectionsThenTheQuestionAndFourAfterYes)
{
    BenchStation b("auto", [](BenchProfile &p) {
        p.set("Generator", "Model", "SME03");
        p.set("Generator", "StuckFrequency", "11.5E6");
    });
    startUp(b, true);
    applySignal(b, 10e6, 2.0);
    auto *generator = dynamic_cast<SmeGenerator *>(b.bench().generator());
    ASSERT_NE(generator, nullptr);
    QList<double> setAtQuestion;
    b.op().setRule([&](const ScriptedOperator::Question &q) {
        if (!q.text.startsWith("Unable set the "))
            return 0;
        // This reads the setting, not the stuck output: 10 MHz / 2.011 = 4.97 MHz after five
        // corrections and 10 MHz / 3.518 = 2.84 MHz after nine.
        setAtQuestion.append(generator->frequency());
        return setAtQuestion.size() == 1 ? int(MessageFlags::Yes) : int(MessageFlags::No);
    });
    VerifySource(b.station(), b.station().scope.ScopeDevice, 10, 10, 2, 5);
    ASSERT_EQ(setAtQuestion.size(), 2);
    // Each correction divides the setting by the 1.15 the generator stays off by.
    EXPECT_NEAR(setAtQuestion[0], 10e6 / std::pow(1.15, 5), 0.02 * setAtQuestion[0]);
    EXPECT_NEAR(setAtQuestion[1], 10e6 / std::pow(1.15, 9), 0.02 * setAtQuestion[1]);
    const QString asked = b.op().questions().last().text;
    EXPECT_EQ(asked, "Unable set the R&S SME03 frequency to within 10.0%.\n\nDo you wish to try again ?");
    EXPECT_EQ(b.op().questions().last().title, "Frequency Error");
    EXPECT_EQ(titles(b), (QStringList{"Frequency Error", "Frequency Error"}));
    EXPECT_TRUE(b.station().tests.TestAborted);
    expectCleanBench(b);
}

// A target of 0 leaves that quantity unchecked, so each row tests one error. 14 MHz for 10 MHz is
// 40 % off and 3.2 V for 2 V is 60 %, and No to the warning aborts. With the negated handle the
// setting becomes 2 / 1.6 = 1.25 V, which comes out as 2 V, and the queued No stays unused.
TEST(VerifySource, LargeErrorWarningsAndAnswers)
{
    struct Case
    {
        const char *name;
        const char *key;
        const char *value;
        bool negateDevice;
        float frequency;
        float amplitude;
        QStringList titles;
        bool aborted;
    };
    const QList<Case> cases = {
        {"40 % frequency", "StuckFrequency", "14E6", false, 10, 0, {"Large Frequency Error"}, true},
        {"60 % amplitude", "LevelError", "0.6", false, 0, 2, {"Large Amplitude Error"}, true},
        // A negated handle drops the warning above 35 %; the correction brings it in at once.
        {"60 % amplitude, handle negated", "LevelError", "0.6", true, 0, 2, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BenchStation b("auto", [&](BenchProfile &p) { p.set("Generator", c.key, c.value); });
        startUp(b, true);
        applySignal(b, 10e6, 2.0);
        b.op().queueAnswer(MessageFlags::No);
        const int scope = b.station().scope.ScopeDevice;
        VerifySource(b.station(), c.negateDevice ? -scope : scope, c.frequency, 10, c.amplitude, 5);
        EXPECT_EQ(titles(b), c.titles);
        EXPECT_EQ(b.station().tests.TestAborted, c.aborted);
        expectCleanBench(b);
    }
}

// The level comes out 30 % low, 2.1 V for 3 V, so the correction would need 3 / 0.7 = 4.29 V. As
// 30 % is below the large-error warning, the ordinary amplitude question is expected.
TEST(VerifySource, CorrectionBeyondTheGeneratorIsNotSentButAsked)
{
    BenchStation b("auto", [](BenchProfile &p) {
        p.set("Generator", "Model", "SME03");
        p.set("Generator", "LevelError", "-0.3");
    });
    startUp(b, true);
    applySignal(b, 10e6, 3.0);
    // Counted after applySignal, so that even a query sent to the generator by VerifySource makes
    // the numbers differ.
    const int generatorMessages = b.bench().generator()->messagesReceived();
    b.op().queueAnswer(MessageFlags::No);
    VerifySource(b.station(), b.station().scope.ScopeDevice, 0, 10, 3, 5);
    EXPECT_EQ(b.bench().generator()->messagesReceived(), generatorMessages);
    ASSERT_EQ(titles(b), QStringList{"Amplitude Error"});
    const QString asked = b.op().questions().last().text;
    EXPECT_EQ(asked, "Unable set the R&S SME03 amplitude to within 5.00%.\n\nDo you wish to try again ?");
    EXPECT_TRUE(b.station().tests.TestAborted);
    expectCleanBench(b);
}

// 8 MHz is 20 % below the target and 1.7 V is 15 % below, so both limits are missed. A negative
// tolerance keeps its size as the limit and changes the wording from the Signal Generator output
// to the signal. Two questions in all mean that one correction was enough for each quantity,
// frequency first.
TEST(VerifySource, OperatorCorrectsTheSignalInManualMode)
{
    struct Case
    {
        float frequencyTolerance;
        float amplitudeTolerance;
        QStringList starts;
    };
    const QList<Case> cases = {
        {10, 5,
         {"The frequency is out of limit!\nIncrease the Signal Generator output frequency to ",
          "The amplitude is out of limit!\nIncrease the Signal Generator output amplitude to"}},
        {-10, -5,
         {"The frequency is out of limit!\nIncrease the signal frequency to ",
          "The amplitude is out of limit!\nIncrease the signal amplitude to"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frequencyTolerance);
        BenchStation b("manual");
        startUp(b, false);
        applySignal(b, 8e6, 1.7);
        const QString before = scopeSettings(b);
        VerifySource(b.station(), b.station().scope.ScopeDevice, 10, c.frequencyTolerance, 2, c.amplitudeTolerance);
        const auto &q = b.op().questions();
        ASSERT_EQ(q.size(), 2) << titles(b).join(", ").toStdString();
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(q[i].text.startsWith(c.starts[i])) << q[i].text.toStdString();
        EXPECT_EQ(titles(b), (QStringList{"Frequency Error", "Amplitude Error"}));
        EXPECT_FALSE(b.station().tests.TestAborted);
        EXPECT_EQ(scopeSettings(b), before);
        expectCleanBench(b);
    }
}

} // namespace
