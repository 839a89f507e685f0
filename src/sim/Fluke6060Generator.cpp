/*
 * Simulates a synthesized signal generator controlled by two-letter codes. handleCommand() splits
 * a command into code and value, then answers a query or stores a value that passes its range
 * check; a refused value leaves the old one in place. outputSignal() builds the sine from the
 * stored settings and adds the frequency and level errors supplied by the base class.
 */
#include "sim/Fluke6060Generator.h"

#include <cmath>

// The base class is built before m_model takes over the string, so the name can still be read from
// model here.
Fluke6060Generator::Fluke6060Generator(QByteArray model)
    : SimSignalGenerator(QStringLiteral("Fluke ") + QString::fromLatin1(model), StatusModel::EventCode, "\r\n")
    , m_model(std::move(model))
{
    // Other models keep the default range of 10 kHz to 1050 MHz.
    if (m_model.startsWith("6062")) {
        m_minFrequency = 100e3;
        m_maxFrequency = 2100e6;
    }
    reset();
}

void Fluke6060Generator::reset()
{
    // 100 MHz lies inside both frequency ranges, so this start value suits every model.
    m_frequency = 100e6;
    m_amplitudeRms = 0.01;
    m_outputOn = false;
}

Signal Fluke6060Generator::outputSignal() const
{
    Signal s;
    if (!m_outputOn)
        return s;
    s.waveform = Waveform::Sine;
    s.frequency = trueFrequency(m_frequency);
    // Converts rms to peak to peak: 0.01 V rms gives about 0.0283 V before the gain, which is
    // looked up at the set frequency.
    s.amplitude = m_amplitudeRms * 2.0 * std::sqrt(2.0) * gainAt(m_frequency);
    return s;
}

void Fluke6060Generator::handleCommand(const QByteArray &command)
{
    static const QList<SimSyntax::Unit> amplitudeUnits = {{"V", 1.0}, {"MV", 1e-3}, {"UV", 1e-6}};
    static const QList<SimSyntax::Unit> frequencyUnits = {{"HZ", 1.0}, {"KZ", 1e3}, {"MZ", 1e6}, {"GZ", 1e9}};
    const QByteArray upper = command.toUpper();
    const QByteArray code = upper.left(2);
    QByteArray rest = upper.mid(2).trimmed();
    const bool query = rest.startsWith('?');
    if (query) {
        while (rest.startsWith('?'))
            rest.remove(0, 1);
        if (!rest.isEmpty())
            return commandError(command, QStringLiteral("nothing may follow a query"));
    }
    if (code == "ID" && query) {
        addReply(m_model);
    } else if (code == "AP") {
        if (query)
            return addReply(QByteArray::number(m_amplitudeRms, 'E', 4) + "V");
        // "AP .5V" stores 0.5. The text is in upper case by now, hence MV for millivolts, while MZ
        // below is megahertz.
        const std::optional<double> rms = SimSyntax::numberWithUnit(rest, amplitudeUnits, true);
        if (!rms)
            return commandError(command, QStringLiteral("amplitude with V, MV or UV expected"));
        if (*rms < kMinRms || *rms > kMaxRms)
            return executionError(command, QStringLiteral("amplitude outside 0.1 uV to 1 V rms"));
        m_amplitudeRms = *rms;
    } else if (code == "FR") {
        // At 100 MHz this answers "1.000000E+08HZ", a form that FR itself takes back.
        if (query)
            return addReply(QByteArray::number(m_frequency, 'E', 6) + "HZ");
        const std::optional<double> hertz = SimSyntax::numberWithUnit(rest, frequencyUnits, true);
        if (!hertz)
            return commandError(command, QStringLiteral("frequency with HZ, KZ, MZ or GZ expected"));
        if (*hertz < m_minFrequency || *hertz > m_maxFrequency)
            return executionError(command, QStringLiteral("frequency outside the generator's range"));
        m_frequency = *hertz;
    } else if (code == "RO") {
        if (query)
            addReply(m_outputOn ? "RO1" : "RO0");
        else if (rest == "1")
            m_outputOn = true;
        else if (rest == "0")
            m_outputOn = false;
        else
            commandError(command, QStringLiteral("RO takes 0 or 1"));
    } else if (code == "CL" && rest.isEmpty()) {
        reset();
    } else {
        commandError(command, QStringLiteral("unknown code"));
    }
}
