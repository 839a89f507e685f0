/*
 * Simulates a calibration generator that is driven by text commands and read back as signals.
 * handleCommand() checks each command and changes the stored settings, or reports an error and
 * leaves them alone; mainOutput() and triggerOutput() compute their signals from those settings
 * whenever they are asked. The mode decides what the main output gives and how a U/D value is
 * understood, so a program has to send MODE before U/D. The error model is applied only to the
 * signals, so the settings reply shows the nominal values.
 */
#include "sim/Cg5011Generator.h"

namespace {

// Seconds the instrument needs after a device clear before it listens again.
constexpr double kClearRecoverySeconds = 0.1;

// Ranges of the settings.
constexpr double kMaxVolts = 105.0;
// Marker periods are in seconds, edge frequencies in hertz.
constexpr double kMinMarkerPeriod = 1e-9;
constexpr double kMaxMarkerPeriod = 5.0;
constexpr double kMinEdgeFrequency = 10.0;
constexpr double kMaxEdgeFrequency = 1e6;

// The standard amplitude is a square wave at this rate.
constexpr double kStandardAmplitudeFrequency = 1000.0;
// The fast edge swings from -0.7 V up to ground; markers and trigger pulses are 1 V high.
constexpr double kEdgeLow = -0.7;
constexpr double kPulseHeight = 1.0;
// "TRIG SLOW" gives one trigger pulse every ten markers.
constexpr double kSlowTriggerDivider = 10.0;

} // namespace

Cg5011Generator::Cg5011Generator()
    : SimInstrument(QStringLiteral("CG 5011"), StatusModel::EventCode, "\n")
{
    setClearRecovery(kClearRecoverySeconds);
    initialise();
}

// Serves both power-up and the INIT command. The marker, amplitude and rise time errors are left
// alone, because they describe the simulated hardware and not its settings.
void Cg5011Generator::initialise()
{
    m_mode = Mode::Volts;
    m_volts = 0.0;
    m_markerPeriod = 1e-3;
    m_value = m_volts;
    m_edgeFrequency = 1e3;
    m_outputOn = false;
    m_slowTrigger = false;
}

double Cg5011Generator::markerFrequency() const
{
    // A positive error makes the markers too fast: a 1e-3 s period with 100 ppm gives 1000.1 Hz.
    return 1.0 / m_markerPeriod * (1.0 + m_markerErrorPpm * 1e-6);
}

Signal Cg5011Generator::mainOutput() const
{
    Signal s;
    if (!m_outputOn)
        return s;
    switch (m_mode) {
    case Mode::Volts:
        s.waveform = Waveform::Square;
        // With 5 V set and an error of 0.01 the amplitude is 5.05 V. The offset is taken from this
        // amplitude, not from the set one, so the bottom of the square wave stays at ground.
        s.amplitude = m_volts * (1.0 + m_amplitudeError);
        s.offset = s.amplitude / 2.0;
        s.frequency = kStandardAmplitudeFrequency;
        break;
    case Mode::Edge:
        s.waveform = Waveform::Edge;
        // A 0.7 V swing centred on -0.35 V runs from -0.7 V to 0 V.
        s.amplitude = -kEdgeLow;
        s.offset = kEdgeLow / 2.0;
        s.frequency = m_edgeFrequency;
        s.riseTime = m_edgeRiseTime;
        break;
    case Mode::Markers:
        s.waveform = Waveform::Markers;
        s.amplitude = kPulseHeight;
        s.frequency = markerFrequency();
        break;
    }
    return s;
}

Signal Cg5011Generator::triggerOutput() const
{
    Signal s;
    // The trigger is silent in standard-amplitude mode; in the other modes it runs even while the
    // main output is off.
    if (m_mode == Mode::Volts)
        return s;
    s.waveform = Waveform::Markers;
    s.amplitude = kPulseHeight;
    // The ppm error reaches the trigger only in marker mode; the edge frequency is used as set.
    s.frequency = m_mode == Mode::Markers ? markerFrequency() : m_edgeFrequency;
    // The divider applies to edges too: a 1 kHz edge then triggers at 100 Hz.
    if (m_slowTrigger)
        s.frequency /= kSlowTriggerDivider;
    return s;
}

QByteArray Cg5011Generator::settings() const
{
    // Indexed by the value of Mode, so the order must match the enumerators. After INIT the reply
    // is "MODE V;U/D 0.000E+00;FREQ 1.000E+03;OUT OFF;TRIG NORM".
    static const char *const modes[] = {"V", "EDGE", "MKRS"};
    return QByteArray("MODE ") + modes[static_cast<int>(m_mode)] + ";U/D " + QByteArray::number(m_value, 'E', 3)
           + ";FREQ " + QByteArray::number(m_edgeFrequency, 'E', 3) + ";OUT " + (m_outputOn ? "ON" : "OFF")
           + ";TRIG " + (m_slowTrigger ? "SLOW" : "NORM");
}

void Cg5011Generator::setValue(const QByteArray &command, double value)
{
    // The same number means different things by mode: 1E-3 is 1 mV in volts mode and a 1 ms period
    // in marker mode.
    switch (m_mode) {
    case Mode::Volts:
        if (value < 0 || value > kMaxVolts)
            return executionError(command, QStringLiteral("standard amplitude outside 0 to 105 V"));
        m_volts = value;
        break;
    case Mode::Markers:
        if (value < kMinMarkerPeriod || value > kMaxMarkerPeriod)
            return executionError(command, QStringLiteral("marker period outside 1 ns to 5 s"));
        m_markerPeriod = value;
        break;
    case Mode::Edge:
        return executionError(command, QStringLiteral("the edge has no U/D value"));
    }
    // Reached only for an accepted value, so after a refusal the U/D reading still agrees with the
    // stored setting.
    m_value = value;
}

void Cg5011Generator::handleCommand(const QByteArray &command)
{
    if (handleEventCodeCommon(command))
        return;
    const SimSyntax::Command c = SimSyntax::headerAndArgument(command);
    const QByteArray arg = c.argument.toUpper();
    const bool noArgument = c.argument.isEmpty();
    // A query with an argument fails this test and ends as an unknown header.
    if (c.header.compare("ID?", Qt::CaseInsensitive) == 0 && noArgument) {
        addReply("ID TEK/CG5011,V81.1,F1.2");
    } else if (c.header.compare("SET?", Qt::CaseInsensitive) == 0 && noArgument) {
        addReply(settings());
    } else if (SimSyntax::matchesAbbreviation(c.header, "INIT") && noArgument) {
        initialise();
    } else if (SimSyntax::matchesAbbreviation(c.header, "MODE")) {
        if (arg == "V" || arg == "VOLTS")
            m_mode = Mode::Volts;
        else if (SimSyntax::matchesAbbreviation(arg, "EDGE"))
            m_mode = Mode::Edge;
        else if (arg == "MKRS" || arg == "MARKERS")
            m_mode = Mode::Markers;
        else
            return commandError(command, QStringLiteral("MODE takes V, EDGE or MKRS"));
        // Each mode keeps its own number: after U/D 5 in volts mode, going to MKRS and back shows
        // 5 again. Edge mode has no value of its own and shows the volts. The output stays on or
        // off as it was.
        m_value = m_mode == Mode::Markers ? m_markerPeriod : m_volts;
    } else if (c.header.compare("U/D", Qt::CaseInsensitive) == 0) {
        const std::optional<double> value = SimSyntax::numberWithUnit(c.argument, {});
        if (!value)
            return commandError(command, QStringLiteral("U/D takes a number"));
        setValue(command, *value);
    } else if (SimSyntax::matchesAbbreviation(c.header, "FREQUENCY")) {
        const std::optional<double> value = SimSyntax::numberWithUnit(c.argument, {});
        if (!value)
            return commandError(command, QStringLiteral("FREQ takes a number"));
        // Accepted in any mode, but it shapes the signals only in edge mode.
        if (*value < kMinEdgeFrequency || *value > kMaxEdgeFrequency)
            return executionError(command, QStringLiteral("edge frequency outside 10 Hz to 1 MHz"));
        m_edgeFrequency = *value;
    } else if (SimSyntax::matchesAbbreviation(c.header, "OUTPUT")) {
        if (arg == "ON")
            m_outputOn = true;
        else if (arg == "OFF")
            m_outputOn = false;
        else
            commandError(command, QStringLiteral("OUT takes ON or OFF"));
    } else if (SimSyntax::matchesAbbreviation(c.header, "TRIGGER")) {
        if (SimSyntax::matchesAbbreviation(arg, "NORMAL"))
            m_slowTrigger = false;
        else if (arg == "SLOW")
            m_slowTrigger = true;
        else
            commandError(command, QStringLiteral("TRIG takes NORM or SLOW"));
    } else {
        commandError(command, QStringLiteral("unknown header"));
    }
}
