/*
 * Checks the commands, remembered values and operator messages that come from setting, prompting
 * for and resetting the signal generator. GeneratorBench puts a logging generator and attenuator
 * on the bus and loads a small flatness table; a test calls SetSG and compares the shared log,
 * PrevAmp and PrevAtt. PrevAmp and PrevAtt carry over from call to call, so cases that must not
 * affect each other get a bench of their own. A plain EquipmentBench has no generator, which sends
 * the same calls to the operator instead.
 */
#include "EquipmentBench.h"

#include "equipment/SignalGenerator.h"
#include "core/MessageFlags.h"
#include "station/Roster.h"
#include "station/TestState.h"

#include <cmath>

namespace {

// A generator and an attenuator on the bus, with a flatness table loaded and automatic mode on.
class GeneratorBench : public EquipmentBench
{
public:
    // The model number selects the command dialect and the limits; the name only appears in
    // messages.
    GeneratorBench(int model, const QString &name, bool compensated = true)
    {
        roster().SGDevice = static_cast<int16_t>(attach(6, "SG"));
        roster().SGModel = model;
        roster().SGName = name;
        roster().AttDevice = static_cast<int16_t>(attach(3, "ATT"));
        st().tests.AutoMode = true;
        st().tests.CompDataLoaded = compensated;
        // Rows are frequency points: row 0 is the reference, 1 MHz uses row 1, 50 MHz row 2 and
        // 100 MHz row 3. Column 0 holds the V pp to set for the normal full drive, column 1 the
        // one for the 5 V drive of the SG 5030.
        auto &table = roster().CompTable;
        table[0] = {3.0f, 5.0f};
        table[1] = {2.4f, 5.0f};
        table[2] = {2.0f, 4.9f};
        table[3] = {0.5f, 4.8f};
    }

    // The last command the generator received.
    QString lastSg() const
    {
        // Searches backwards because the log is shared with the attenuator, then cuts off the four
        // characters of "SG: ". The result is empty if the generator received nothing.
        for (qsizetype i = log.size() - 1; i >= 0; --i)
            if (log[i].text.startsWith("SG: "))
                return log[i].text.mid(4);
        return {};
    }
};

TEST(SignalGenerator, AttenuationWindowsHoldAtTheirEdges)
{
    struct Row
    {
        int model;
        float nominal;
        float low;
        float high;
        float factor;
    };
    std::vector<Row> rows;
    // Nominal amplitude times factor is the same drive throughout: 2.4 V pp for the SME and Fluke
    // models (0.006 x 400) and 3 V pp for the SG 5030 (0.006 x 500).
    const float nominals[] = {0.006f, 0.012f, 0.03f, 0.06f, 0.12f, 0.3f, 0.6f, 1.2f, 2.4f};
    const float smeFluke[] = {400, 200, 80, 40, 20, 8, 4, 2, 1};
    const float sg5030[] = {500, 250, 100, 50, 25, 10, 5, 2.5f, 0};
    for (int i = 0; i < 9; ++i) {
        const float low = 0.98f * nominals[i];
        const float high = 1.02f * nominals[i];
        rows.push_back({3000, nominals[i], low, high, smeFluke[i]});
        rows.push_back({6060, nominals[i], low, high, smeFluke[i]});
        // A factor of 0 marks an amplitude for which this model has no window.
        if (sg5030[i] != 0)
            rows.push_back({5030, nominals[i], low, high, sg5030[i]});
    }
    rows.push_back({5030, 3.0f, 2.94f, 3.06f, 1});
    rows.push_back({5030, 5.0f, 4.9f, 5.1f, 1});

    // Builds a fresh bench for each call, so no earlier amplitude or attenuation can influence the
    // result.
    auto run = [](int model, float amplitude, QString *command) {
        GeneratorBench b(model, "GEN");
        SetSG(b.st(), 1, amplitude);
        *command = b.lastSg();
        return b.roster().PrevAtt;
    };
    for (const Row &row : rows) {
        const std::string label = std::to_string(row.model) + " at " + std::to_string(row.nominal);
        QString atNominal;
        EXPECT_EQ(run(row.model, row.nominal, &atNominal), row.factor) << label;
        // Inside a window the drive comes from the table and not from the exact amplitude, so both
        // edges must give the very command of the nominal value.
        for (float edge : {row.low, row.high}) {
            QString command;
            EXPECT_EQ(run(row.model, edge, &command), row.factor) << label;
            EXPECT_EQ(command, atNominal) << label;
        }
        // One representable float beyond either edge is enough to leave the window. The command is
        // compared too, because at 2.4 V the factor is 1 on both sides and would prove nothing.
        for (float outside : {std::nextafter(row.low, 0.0f), std::nextafter(row.high, 10.0f)}) {
            QString command;
            EXPECT_EQ(run(row.model, outside, &command), 1.0f) << label;
            EXPECT_NE(command, atNominal) << label;
        }
    }
    // 2.4 V pp has no SG 5030 window: it is scaled from the reference point.
    GeneratorBench sg(5030, "SG 5030");
    // 2.4 V x 2.4 / 3.0, the 1 MHz value over the reference value, makes 1.92 V.
    SetSG(sg.st(), 1, 2.4f);
    EXPECT_EQ(sg.lastSg(), "AMPL 1.92;FRE 1000000;OUT ON");
}

TEST(SignalGenerator, CompensatedDriveOfAnSme)
{
    GeneratorBench b(3000, "R&S SME03");
    // The 0.006 V window asks for factor 400, and row 2 gives 2.0 V pp, which is .7071068 V rms
    // after division by 2.828.
    SetSG(b.st(), 50, 0.006f);
    ASSERT_EQ(b.messages(), QStringList({"SG: OUTP OFF", "ATT: ATT   400", "SG: POW .7071068V;FREQ 5E+07;OUTP ON"}));
    // The output must have been off for half a second of simulated time before the attenuator
    // switches.
    EXPECT_DOUBLE_EQ(b.log[1].time - b.log[0].time, 0.5);
    EXPECT_EQ(b.roster().PrevAtt, 400.0f);
    EXPECT_EQ(b.roster().PrevAmp, 0.006f);

    // The amplitude stays; the new frequency point takes its own table value; the attenuator is left.
    b.log.clear();
    // Amplitude 0 means "keep the last one": the window of 0.006 V still holds, and row 3 gives
    // 0.5 V pp, or .1767767 V rms.
    SetSG(b.st(), 100, 0);
    EXPECT_EQ(b.messages(), QStringList({"SG: POW .1767767V;FREQ 1E+08;OUTP ON"}));

    // Frequency left as it is: uncompensated, factor 1.
    b.log.clear();
    // The voltage equals that of the previous step by coincidence: here it is the requested 0.5 V
    // pp itself, sent without a table value. Frequency 0 also leaves FREQ out of the command.
    SetSG(b.st(), 0, 0.5f);
    EXPECT_EQ(b.messages(), QStringList({"SG: OUTP OFF", "ATT: ATT  1.00", "SG: POW .1767767V;OUTP ON"}));

    // With both arguments 0 the remembered attenuation and amplitude are cleared.
    SetSG(b.st(), 0, 0);
    EXPECT_EQ(b.roster().PrevAtt, 0.0f);
    EXPECT_EQ(b.roster().PrevAmp, 0.0f);
    EXPECT_TRUE(b.questions().isEmpty());
}

TEST(SignalGenerator, CommandsOfEachFamily)
{
    // Frequencies are given in MHz and sent in Hz. A negative frequency sets its absolute value
    // but skips the table, so 0.6 V pp goes out as .212132 V rms. An amplitude above 10 means V
    // rms plus 10, so 10.5 sets .5 V.
    const struct
    {
        int model;
        float frequency;
        float amplitude;
        bool compensated;
        const char *command;
    } cases[] = {
        {5030, 1, 5, true, "AMPL 5;FRE 1000000;OUT ON"},          // row 1 of the table
        {5030, 1, 3, true, "AMPL 2.4;FRE 1000000;OUT ON"},
        {6061, 1, 0.6f, true, "AP .8485281V;FR 1000000HZ;RO1"},
        {3000, 1, 0.5f, true, "POW .1414214V;FREQ 1000000;OUTP ON"}, // no window: 0.5 x 2.4 / 3 V pp
        {3000, 1, 0.5f, false, "POW .1767767V;FREQ 1000000;OUTP ON"},
        {3000, -1, 0.6f, true, "POW .212132V;FREQ 1000000;OUTP ON"},
        {3000, 1, 10.5f, true, "POW .5V;FREQ 1000000;OUTP ON"},
        {6060, 0.05f, 1.2f, false, "AP .4242641V;FR 50000HZ;RO1"},
    };
    for (const auto &c : cases) {
        GeneratorBench b(c.model, "GEN", c.compensated);
        SetSG(b.st(), c.frequency, c.amplitude);
        EXPECT_EQ(b.lastSg(), c.command) << c.model << " " << c.amplitude;
        EXPECT_TRUE(b.questions().isEmpty());
    }

    // Without compensation data the first call still sets the attenuator, to factor 1.
    GeneratorBench plain(3000, "R&S SME03", false);
    SetSG(plain.st(), 1, 0.5f);
    EXPECT_EQ(plain.messages().mid(0, 2), QStringList({"SG: OUTP OFF", "ATT: ATT  1.00"}));
}

TEST(SignalGenerator, WrongCallsEndTheProgram)
{
    // The messages show the frequency in Hz and without its sign, so -1 appears as 1000000.
    const struct
    {
        int model;
        float frequency;
        float amplitude;
        const char *title;
        const char *text;
        bool autoMode;
    } cases[] = {
        {3000, 1, 0, "No Amplitude change ERROR", "No previous value found !", true},
        // Outside automatic mode a setting beyond the generator is still a wrong call.
        {3000, -1, 4, "SetSG Parameter mismatch", " 1000000, 4\n\nCorrect problem and restart.", false},
        {5030, -1, 5.6f, "SetSG Parameter mismatch", " 1000000, 5.6\n\nCorrect problem and restart.", false},
        {6062, -1, 2.9f, "SetSG Parameter mismatch", " 1000000, 2.9\n\nCorrect problem and restart.", false},
        // A frequency point beyond the flatness table ends the program in automatic mode too.
        {3000, 1100, 0.006f, "SetSG Parameter mismatch", " 1.1E+09, .006\n\nCorrect problem and restart.", true},
    };
    for (const auto &c : cases) {
        GeneratorBench b(c.model, "GEN");
        b.st().tests.AutoMode = c.autoMode;
        // The arguments are checked before anything is sent, so the instruments must have received
        // no message when the exception arrives.
        EXPECT_THROW(SetSG(b.st(), c.frequency, c.amplitude), ProgramEnded) << c.text;
        ASSERT_EQ(b.questions().size(), 1);
        EXPECT_EQ(b.questions()[0].title, c.title);
        EXPECT_EQ(b.questions()[0].text, c.text);
        EXPECT_EQ(b.questions()[0].flags, 16);
        EXPECT_TRUE(b.messages().isEmpty());
    }
}

TEST(SignalGenerator, ASettingBeyondTheGeneratorIsABenchLimitInAutomaticMode)
{
    // The first two rows fail on amplitude with and without the table in use. For the 6062 the
    // amplitude is fine and the frequency is the limit, so the text names 50 kHz instead.
    const struct
    {
        int model;
        const char *name;
        float frequency;
        float amplitude;
        bool compensated;
        const char *limit;
    } cases[] = {
        {3000, "R&S SME03", 0.05f, 5, true, "R&S SME03 cannot deliver 5 V pp"},
        {3000, "R&S SME03", -1, 4, true, "R&S SME03 cannot deliver 4 V pp"},
        {6060, "Fluke 6060B", 0.05f, 3, false, "Fluke 6060B cannot deliver 3 V pp"},
        {6062, "Fluke 6062A", 0.05f, 0.006f, true, "Fluke 6062A cannot deliver 50 kHz"},
        {5030, "SG 5030", 1, 5.6f, false, "SG 5030 cannot deliver 5.6 V pp"},
    };
    for (const auto &c : cases) {
        GeneratorBench b(c.model, c.name, c.compensated);
        // A value that differs from the rejected amplitudes, so that an unwanted update would
        // show.
        b.roster().PrevAmp = 0.5f;
        EXPECT_EQ(SetSG(b.st(), c.frequency, c.amplitude), c.limit);
        // Nothing sent, nothing asked, nothing remembered, nothing ended.
        EXPECT_TRUE(b.messages().isEmpty()) << c.limit;
        EXPECT_TRUE(b.questions().isEmpty()) << c.limit;
        EXPECT_EQ(b.roster().PrevAmp, 0.5f) << c.limit;
        EXPECT_FALSE(b.st().tests.TestAborted);
    }
    // Within reach nothing is reported.
    GeneratorBench sg(5030, "SG 5030");
    EXPECT_EQ(SetSG(sg.st(), 0.05f, 5), QString());
    EXPECT_EQ(sg.lastSg(), "AMPL 5;FRE 50000;OUT ON");
}

TEST(SignalGenerator, AsksTheOperatorWithoutAGenerator)
{
    // The sign is dropped from the displayed values, but a negative amplitude changes the flags of
    // the message. 10 is still plain V pp, while 10.5 stands for 0.5 V rms and is shown as 1.414 V
    // pp.
    const struct
    {
        float frequency;
        float amplitude;
        const char *text;
        int flags;
    } cases[] = {
        {1, 0.5f, "Frequency:  1.0 MHz\nAmplitude:   500.0 mV pp (176.8 mV rms)", 49},
        {0.05f, -0.01f, "Frequency:  50.0 kHz\nAmplitude:   10.00 mV pp (3.536 mV rms)", 48},
        {-2.5f, 10, "Frequency:  2.5 MHz\nAmplitude:   10.00 V pp  (3.536 V rms)", 49},
        {0, 10.5f, "Dont Change the Frequency.\nAmplitude:   1.414 V pp  (500.0 mV rms)", 49},
    };
    for (const auto &c : cases) {
        EquipmentBench b;
        SetSG(b.st(), c.frequency, c.amplitude);
        ASSERT_EQ(b.questions().size(), 1);
        EXPECT_EQ(b.questions()[0].title, "Set the Signal Generator");
        EXPECT_EQ(b.questions()[0].text, c.text);
        EXPECT_EQ(b.questions()[0].flags, c.flags);
    }

    EquipmentBench b;
    b.sim.op().queueAnswers({MessageFlags::OK, MessageFlags::Cancel});
    SetSG(b.st(), 1, 0.5f);
    EXPECT_FALSE(b.st().tests.TestAborted);
    // Cancel at this prompt only marks the test as aborted; SetSG returns normally and does not
    // end the program.
    SetSG(b.st(), 2, 0);
    EXPECT_EQ(b.questions()[1].text, "Frequency:  2.0 MHz\nDon't Change the Amplitude.");
    EXPECT_TRUE(b.st().tests.TestAborted);
}

TEST(SignalGenerator, SetSGOrPromptAsksForTheAmplitudeSeenOnTheScope)
{
    EquipmentBench b;
    b.sim.op().queueAnswers({MessageFlags::OK, MessageFlags::Cancel});
    // The operator sets the level by looking at the scope, so this prompt gives V pp without the
    // rms value that SetSG adds.
    SetSGOrPrompt(b.st(), 50, 0.6f);
    SetSGOrPrompt(b.st(), 0, 0.3f);
    ASSERT_EQ(b.questions().size(), 2);
    EXPECT_EQ(b.questions()[0].title, "Set the Signal Generator");
    EXPECT_EQ(b.questions()[0].text, "Frequency:  50.0 MHz\nAmplitude:   600.0 mV pp as seen on the scope.");
    EXPECT_EQ(b.questions()[0].flags, 49);
    EXPECT_EQ(b.questions()[1].text, "Don't change the Frequency.\nAmplitude:   300.0 mV pp as seen on the scope.");
    EXPECT_TRUE(b.st().tests.TestAborted);

    GeneratorBench sme(3000, "R&S SME03");
    // With a generator present the call acts like SetSG: same arguments, same compensated command
    // as in the SME test, and no question.
    SetSGOrPrompt(sme.st(), 50, 0.006f);
    EXPECT_EQ(sme.lastSg(), "POW .7071068V;FREQ 5E+07;OUTP ON");
    EXPECT_TRUE(sme.questions().isEmpty());
}

TEST(SignalGenerator, ResetReturnsGeneratorAndAttenuatorToIdle)
{
    // The order counts: the output goes off before the generator is reset, and the attenuator is
    // initialised last.
    const struct
    {
        int model;
        QStringList sent;
    } cases[] = {
        {3000, {"SG: OUTP OFF", "SG: *RST", "SG: UNIT:POW V", "SG: POW 10 mV;FREQ 1E6", "ATT: INIT"}},
        {5030, {"SG: OUT OFF", "SG: REFREQ OFF;AMPL .01;FRE 1000", "ATT: INIT"}},
        {6060, {"SG: RO0", "SG: CL", "SG: AP10MV;FR1MZ;RO0", "ATT: INIT"}},
    };
    for (const auto &c : cases) {
        GeneratorBench b(c.model, "GEN");
        // Values other than zero, so that the zeros below prove that ResetSG forgets the old
        // setting.
        b.roster().PrevAmp = 0.6f;
        b.roster().PrevAtt = 4;
        ResetSG(b.st());
        EXPECT_EQ(b.messages(), c.sent) << c.model;
        EXPECT_EQ(b.roster().PrevAmp, 0.0f);
        EXPECT_EQ(b.roster().PrevAtt, 0.0f);
    }

    EquipmentBench manual;
    ResetSG(manual.st());
    ASSERT_EQ(manual.questions().size(), 1);
    EXPECT_EQ(manual.questions()[0].flags, 48);
}

TEST(SignalGenerator, AttenuatorSettingWaitsOneMillisecond)
{
    EquipmentBench b;
    const int att = b.attach(3, "ATT");
    SetAttenuator(b.st(), att, 2.5f);
    // Handle 0 stands for no attenuator: nothing may be sent and no wait added, or the time below
    // would be 2 ms.
    SetAttenuator(b.st(), 0, 8);
    // The number is right-aligned in six characters after "ATT", which is why 400 has three blanks
    // before it and 2.50 has two.
    EXPECT_EQ(b.messages(), QStringList({"ATT: ATT  2.50"}));
    EXPECT_NEAR(b.sim.clock().now(), 0.001, 1e-12);
}

} // namespace
