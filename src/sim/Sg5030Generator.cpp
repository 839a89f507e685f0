/*
 * Models a signal generator that is set by text commands and describes its output as a Signal. A
 * command goes first to the shared event-code handler and, if not taken there, is matched by its
 * header to a query or a setting. The output is computed from the stored settings at the moment it
 * is asked for, so a change shows at the next look. A rejected value leaves the setting as it was.
 */
#include "sim/Sg5030Generator.h"

Sg5030Generator::Sg5030Generator()
    : SimSignalGenerator(QStringLiteral("SG 5030"), StatusModel::EventCode, "\n")
{
    initialise();
}

void Sg5030Generator::initialise()
{
    // INIT runs this as well as the constructor, so both end in the same state.
    m_frequency = kReferenceHertz;
    m_amplitude = 0.01;
    m_outputOn = false;
    m_reference = false;
}

Signal Sg5030Generator::outputSignal() const
{
    Signal s;
    if (!m_outputOn)
        return s;
    // The reference overrides the programmed frequency without overwriting it: after "FRE 1E6",
    // "REFREQ ON" gives 50 kHz and "REFREQ OFF" returns to 1 MHz. The gain below is taken at this
    // nominal frequency, not at the one with the error applied.
    const double hertz = m_reference ? kReferenceHertz : m_frequency;
    s.waveform = Waveform::Sine;
    s.frequency = trueFrequency(hertz);
    s.amplitude = m_amplitude * gainAt(hertz);
    return s;
}

QByteArray Sg5030Generator::settings() const
{
    // FRE reports the programmed frequency even while the reference is on. After INIT the text is
    // "AMPL 1.000E-02;FRE 5.000000E+04;OUT OFF;REFREQ OFF".
    return "AMPL " + QByteArray::number(m_amplitude, 'E', 3) + ";FRE " + QByteArray::number(m_frequency, 'E', 6)
           + ";OUT " + (m_outputOn ? "ON" : "OFF") + ";REFREQ " + (m_reference ? "ON" : "OFF");
}

void Sg5030Generator::handleCommand(const QByteArray &command)
{
    if (handleEventCodeCommon(command))
        return;
    const SimSyntax::Command c = SimSyntax::headerAndArgument(command);
    const QByteArray arg = c.argument.toUpper();
    const bool noArgument = c.argument.isEmpty();
    auto onOff = [&](bool *flag) {
        if (arg == "ON")
            *flag = true;
        else if (arg == "OFF")
            *flag = false;
        else
            commandError(command, QStringLiteral("ON or OFF expected"));
    };
    if (c.header.compare("ID?", Qt::CaseInsensitive) == 0 && noArgument) {
        addReply("ID TEK/SG5030,V81.1,F1.1");
    } else if (c.header.compare("SET?", Qt::CaseInsensitive) == 0 && noArgument) {
        addReply(settings());
    } else if (SimSyntax::matchesAbbreviation(c.header, "INIT") && noArgument) {
        initialise();
    } else if (SimSyntax::matchesAbbreviation(c.header, "AMPLITUDE")) {
        const std::optional<double> volts = SimSyntax::numberWithUnit(c.argument, {});
        if (!volts)
            return commandError(command, QStringLiteral("AMPL takes a number"));
        // The limits themselves are accepted; a readable number beyond them is an execution error,
        // while unreadable text is a command error.
        if (*volts < kMinAmplitude || *volts > kMaxAmplitude)
            return executionError(command, QStringLiteral("amplitude outside 4 mV to 5.5 V"));
        m_amplitude = *volts;
    } else if (SimSyntax::matchesAbbreviation(c.header, "FREQUENCY")) {
        const std::optional<double> hertz = SimSyntax::numberWithUnit(c.argument, {});
        if (!hertz)
            return commandError(command, QStringLiteral("FRE takes a number"));
        if (*hertz < kMinFrequency || *hertz > kMaxFrequency)
            return executionError(command, QStringLiteral("frequency outside 1 kHz to 550 MHz"));
        m_frequency = *hertz;
    } else if (SimSyntax::matchesAbbreviation(c.header, "OUTPUT")) {
        onOff(&m_outputOn);
    } else if (SimSyntax::matchesAbbreviation(c.header, "REFREQ", 6)) {
        onOff(&m_reference);
    } else {
        commandError(command, QStringLiteral("unknown header"));
    }
}
