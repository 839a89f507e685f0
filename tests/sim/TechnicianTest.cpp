// The simulated technician carries out the program's instructions on the bench.
#include "BenchFixture.h"

#include "core/MessageFlags.h"
#include "program/ScriptedOperator.h"
#include "sim/SimTechnician.h"

namespace {

// The flags say() passes with each question, whatever its text; the tests tell instructions apart
// by text and title.
constexpr int kOkCancelInfo = MessageFlags::OkCancel | MessageFlags::Information;
// Given by its code point, so the micro sign does not depend on how the source file is encoded.
const QChar kMicro(0x00B5);

} // namespace

// Puts a SimTechnician between the tests and a ScriptedOperator. A question goes through ask(),
// the scripted answer decides whether the instruction is carried out, and the tests then read the
// result from the bench's signal path.
class TechnicianTest : public BenchFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: the technician is handed *bench on the next line.
        build(QStringLiteral("manual"));
        technician = std::make_unique<SimTechnician>(inner, *bench);
    }

    // The title is part of the instruction: "350 mV, DC" names no instrument, and the title "Set
    // the Calibrator" tells which one is meant.
    int say(const QString &text, const QString &title = QStringLiteral("Offset"))
    {
        return technician->ask(text, kOkCancelInfo, title);
    }

    // Asks the signal path anew at each call, so it shows the wiring and settings after the latest
    // instruction.
    Signal at(ScopeInput input) { return bench->signalPath().signalAt(input); }

    ScriptedOperator inner;
    // Declared after inner, so it is destroyed before the operator it works with.
    std::unique_ptr<SimTechnician> technician;
};

TEST_F(TechnicianTest, ConnectsSetsAndMovesTheCalibrator)
{
    say(QStringLiteral("Connect the Calibrator to CH 1."));
    say(QStringLiteral("350 mV, DC"), QStringLiteral("Set the Calibrator"));
    EXPECT_NEAR(at(ScopeInput::CH1).offset, 0.35, 1e-12);
    // The untrimmed channel label keeps its blanks before the full stop.
    say(QStringLiteral("Move the signal to CH 2  ."));
    // A move takes the connection along with the setting: CH 1 is left without a signal and CH 2
    // has the DC level without a new "Set the Calibrator".
    EXPECT_EQ(at(ScopeInput::CH1).waveform, Waveform::None);
    EXPECT_EQ(at(ScopeInput::CH2).waveform, Waveform::DC);
    say(QStringLiteral("-350 mV, DC"), QStringLiteral("Set the Calibrator"));
    EXPECT_NEAR(at(ScopeInput::CH2).offset, -0.35, 1e-12);
    // The result and the instruction come in one text; the passed line with its blanks must not
    // hide the disconnect after the empty line.
    say(QStringLiteral("Test Passed.              \n\nDisconnect all input signals."), QStringLiteral("Offset / End of Test"));
    EXPECT_EQ(at(ScopeInput::CH2).waveform, Waveform::None);
    // A sentence that was skipped could still leave the expected signals, so the list of texts not
    // understood is checked too.
    EXPECT_TRUE(technician->notUnderstood().isEmpty()) << technician->notUnderstood().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TechnicianTest, DoesNothingWhenTheAnswerIsCancel)
{
    inner.queueAnswer(MessageFlags::Cancel);
    EXPECT_EQ(say(QStringLiteral("Connect the Calibrator to CH 1.")), MessageFlags::Cancel);
    // The question was put to the operator, but after Cancel neither the wiring nor the list of
    // actions may change.
    EXPECT_EQ(bench->signalPath().handConnection(ScopeInput::CH1), BenchSource::None);
    EXPECT_TRUE(technician->actions().isEmpty());
    EXPECT_EQ(inner.questions().size(), 1);
}

TEST_F(TechnicianTest, SetsTheGeneratorAndFollowsCorrections)
{
    // The three lines form one chain: generator, termination, coupler, then both channels. The
    // signal is therefore expected on CH 1 and CH 2 alike.
    say(QStringLiteral("Connect a Dual-Input-Coupler to CH 1 and CH 2.\n"
                       "Connect a 50 ohm feedthru termination to the center connector of the Dual-Input-Coupler.\n"
                       "Connect the Signal Generator to the 50 ohm termination."),
        QStringLiteral("Delay Between Channels"));
    say(QStringLiteral("Frequency: 250 MHz\nAmplitude:  500.0 mV pp as seen on the scope."),
        QStringLiteral("Set the Signal Generator"));
    for (ScopeInput input : {ScopeInput::CH1, ScopeInput::CH2}) {
        const Signal s = at(input);
        EXPECT_EQ(s.waveform, Waveform::Sine);
        EXPECT_NEAR(s.frequency, 250e6, 1);
        // Amplitudes are peak to peak in volts: 500.0 mV pp reads as 0.5.
        EXPECT_NEAR(s.amplitude, 0.5, 1e-9);
    }
    // The correction names no instrument and comes under the default title, so it has to reach the
    // generator that is already feeding the scope.
    say(QStringLiteral("The amplitude is out of limit!\nDecrease the signal amplitude to 480.0mV P-P.\n\nTry again ?"));
    EXPECT_NEAR(at(ScopeInput::CH1).amplitude, 0.48, 1e-9);
    // One arm of the coupler moves: CH 3 gets the sine, CH 2 loses it, and CH 1 on the other arm
    // keeps its own.
    say(QStringLiteral("Move the signal from CH 2 to CH 3."));
    EXPECT_EQ(at(ScopeInput::CH2).waveform, Waveform::None);
    EXPECT_EQ(at(ScopeInput::CH3).waveform, Waveform::Sine);
    EXPECT_EQ(at(ScopeInput::CH1).waveform, Waveform::Sine);
    EXPECT_TRUE(technician->notUnderstood().isEmpty()) << technician->notUnderstood().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TechnicianTest, TimeMarksProbeCompensatorAndTheBncTee)
{
    say(QStringLiteral("Connect the a Time Mark Generator to CH 1.\nSet it to 10.00 ns."), QStringLiteral("Delta Time"));
    EXPECT_EQ(at(ScopeInput::CH1).waveform, Waveform::Markers);
    // Markers are set by their period but kept as a frequency: 1 / 10 ns = 100 MHz.
    EXPECT_NEAR(at(ScopeInput::CH1).frequency, 100e6, 1);
    say(QStringLiteral("The frequency is out of limit!\nDecrease the signal frequency to 20.00 MHz.\n\nTry again ?"));
    EXPECT_NEAR(at(ScopeInput::CH1).frequency, 20e6, 1);

    say(QStringLiteral("Connect a BNC cable with a BNC-to-clips adapter to CH 1.\nConnect the red clip to PROBE COMP and the black to GND."));
    EXPECT_EQ(at(ScopeInput::CH1).waveform, Waveform::Square);
    // The new source replaces the probe compensator on the same input, and "CH1" without a blank
    // has to be read like "CH 1".
    say(QStringLiteral("For best accuracy remove the BNC cable connected to CH 1.\nConnect a PG506 set to 500 mV to CH1.\n\nSelect Cancel to skip."));
    EXPECT_NEAR(at(ScopeInput::CH1).amplitude, 0.5, 1e-12);

    say(QStringLiteral("Connect the Signal Generator to CH 1."));
    say(QStringLiteral("Disconnect the Signal Generator from CH 1 and connect a BNC-T to CH 1 instead.\n"
                       "Connect the Signal Generator to one arm of the BNC-T.\n"
                       "Connect a 50 ohm feedthru termination to the rear panel AUX Trig connector.\n"
                       "Connect a BNC cable between the termination and the other arm of the BNC-T."));
    say(QStringLiteral("Frequency: 10.0 MHz\nAmplitude:  4.000 V pp as seen on the scope."), QStringLiteral("Set the Signal Generator"));
    // The tee feeds both inputs with the full 4 V; the split does not halve the amplitude.
    EXPECT_NEAR(at(ScopeInput::AUX).amplitude, 4.0, 1e-12);
    EXPECT_NEAR(at(ScopeInput::CH1).amplitude, 4.0, 1e-12);
    EXPECT_TRUE(technician->notUnderstood().isEmpty()) << technician->notUnderstood().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TechnicianTest, TurnsTheKnobAndRecordsWhatItCannotRead)
{
    say(QStringLiteral("Use the General Purpose knob to move the active cursor to the positive going \nzero crossing closest to center screen."));
    EXPECT_EQ(technician->actions().size(), 1);
    // One text names an unknown instrument, the next an unknown task; each adds one entry, which
    // makes two.
    say(QStringLiteral("Connect the Flux Capacitor to CH 1."));
    say(QStringLiteral("Please rotate the bench by 90 degrees."));
    EXPECT_EQ(technician->notUnderstood().size(), 2);
}

TEST(TechnicianValues, EngineeringTextIsReadWithItsPrefix)
{
    const struct
    {
        QString text;
        const char *unit;
        double value;
    } cases[] = {
        {QStringLiteral(" 350.0mV"), "V", 0.35},
        {QStringLiteral("-1.500 V"), "V", -1.5},
        {QStringLiteral("10.00 ns"), "s", 1e-8},
        {QStringLiteral("250 MHz"), "Hz", 250e6},
        {QStringLiteral("50 kHz"), "Hz", 50e3},
        {QStringLiteral("6.000 ") + kMicro + QStringLiteral("V"), "V", 6e-6},
        {QStringLiteral("2.4 V pp (848.5mVrms)"), "V pp", 2.4},
    };
    for (const auto &c : cases) {
        // The unit selects the figure: " V pp" picks 2.4 out of "2.4 V pp (848.5mVrms)", not the
        // rms value in brackets.
        const std::optional<double> v = SimTechnician::engineeringValue(c.text, QLatin1String(c.unit));
        ASSERT_TRUE(v.has_value()) << c.text.toStdString();
        // The tolerance is relative, because a fixed one wide enough for 250 MHz would accept
        // anything for 6 µV.
        EXPECT_NEAR(*v, c.value, std::abs(c.value) * 1e-9) << c.text.toStdString();
    }
    EXPECT_FALSE(SimTechnician::engineeringValue(QStringLiteral("no number"), QStringLiteral("V")).has_value());
}
