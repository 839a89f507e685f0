/*
 * Simulates a calibrator whose messages are strings of short codes. handleMessage() reads a whole
 * message into a copy of the pending setting and commits it only if no code is refused; an operate
 * code then moves the pending setting to the output. A change of the output takes the settling
 * time to show, and until then outputSignal() keeps giving the setting before it. Pending values
 * survive from one message to the next, so a setting may be sent first and put on the output
 * later.
 */
#include "sim/Fluke5100Calibrator.h"

#include <cctype>
#include <cmath>

namespace {

// Output ranges of the calibrator.
constexpr double kMaxVolts = 1100.0;
constexpr double kMaxAmperes = 2.0;
constexpr double kMaxOhms = 1e7;
// The frequency limits apply only to AC; a frequency of 0 stands for DC throughout.
constexpr double kMinAcFrequency = 50.0;
constexpr double kMaxAcFrequency = 50e3;

} // namespace

Fluke5100Calibrator::Fluke5100Calibrator()
    : SimInstrument(QStringLiteral("Fluke 5100B"), StatusModel::EventCode, "\r\n")
{
}

bool Fluke5100Calibrator::withinRange(const Setting &s) const
{
    // Volts and amperes may be negative, so their size is compared; ohms are tested with their
    // sign.
    const double magnitude = std::fabs(s.value);
    const bool ac = s.frequency != 0;
    if (ac && (s.frequency < kMinAcFrequency || s.frequency > kMaxAcFrequency || s.function == Function::Ohms))
        return false;
    switch (s.function) {
    case Function::Volts: return magnitude <= kMaxVolts;
    case Function::Amperes: return magnitude <= kMaxAmperes;
    case Function::Ohms: return s.value >= 0 && s.value <= kMaxOhms;
    }
    return false;
}

Signal Fluke5100Calibrator::signalOf(const Setting &s) const
{
    Signal signal;
    // Amperes and ohms give no voltage signal.
    if (s.function != Function::Volts)
        return signal;
    const double level = s.value * (1.0 + m_gainError);
    if (s.frequency == 0) {
        signal.waveform = Waveform::DC;
        // The offset error affects DC only: 5 V with a gain error of 0.001 and an offset error of
        // 0.002 V gives 5.007 V.
        signal.offset = level + m_offsetError;
    } else {
        signal.waveform = Waveform::Sine;
        // The value is volts rms and the amplitude peak to peak, so 1 V becomes about 2.828 V.
        signal.amplitude = std::fabs(level) * 2.0 * std::sqrt(2.0);
        signal.frequency = s.frequency;
    }
    return signal;
}

Signal Fluke5100Calibrator::outputSignal() const
{
    const bool settled = now() >= m_changedAt + m_settlingTime;
    const bool on = settled ? m_operating : m_previousOperating;
    if (!on)
        return Signal{};
    return signalOf(settled ? m_output : m_previous);
}

void Fluke5100Calibrator::handleMessage(const QByteArray &text)
{
    if (text.compare("ID?", Qt::CaseInsensitive) == 0) {
        addReply("0.");
        return;
    }
    // The codes are read into a copy and take effect only when the whole message is valid.
    Setting pending = m_pending;
    // N and S are only noted while reading and carried out after the loop, so their position in
    // the message does not matter.
    bool clear = false;
    bool operate = false;
    bool standby = false;
    bool functionSeen = false;
    const QByteArray upper = text.toUpper();
    qsizetype i = 0;
    while (i < upper.size()) {
        const char c = upper.at(i);
        if (c == ' ' || c == ',') {
            ++i;
        } else if (upper.mid(i, 2) == "CC") {
            clear = true;
            // Discards codes read earlier in this message; later ones build on 0 V DC.
            pending = Setting{};
            i += 2;
        } else if ((c == 'X' || c == 'R') && functionSeen && i + 1 < upper.size()
                   && (upper.at(i + 1) == '0' || upper.at(i + 1) == '1')) {
            // The sensing codes are checked for syntax but change nothing in the output.
            if (c == 'R' && pending.function != Function::Volts)
                return commandError(text, QStringLiteral("remote sensing R0/R1 is for volts only"));
            i += 2;
        } else if (c == 'N') {
            operate = true;
            ++i;
        } else if (c == 'S') {
            standby = true;
            ++i;
        } else {
            qsizetype used = 0;
            const std::optional<double> number = SimSyntax::leadingNumber(upper.mid(i), &used);
            // The number must be followed by a letter, so a message ending in digits is refused.
            if (!number || i + used >= upper.size())
                return commandError(text, QStringLiteral("number with a function letter expected"));
            const char unit = upper.at(i + used);
            switch (unit) {
            case 'V': pending.function = Function::Volts; break;
            case 'A': pending.function = Function::Amperes; break;
            case 'Z': pending.function = Function::Ohms; break;
            case 'H': break;
            default: return commandError(text, QStringLiteral("unknown function letter"));
            }
            if (unit == 'H') {
                pending.frequency = *number;
            } else {
                pending.value = *number;
                // A new value returns to DC, so the frequency has to follow it: "1V,1000H" is AC,
                // "1000H,1V" is DC.
                pending.frequency = 0;
                functionSeen = true;
            }
            i += used + 1;
        }
    }
    // Checked only on operate; a value sent without N is stored unchecked and tested when N
    // arrives.
    if (operate && !withinRange(pending))
        return executionError(text, QStringLiteral("setting outside the calibrator's range"));

    const Setting before = m_output;
    const bool wasOperating = m_operating;
    // Clear comes before operate and standby last: "CC+5V,N" ends operating at 5 V, and N with S
    // in one message ends in standby.
    if (clear) {
        m_output = Setting{};
        m_operating = false;
    }
    m_pending = pending;
    if (operate) {
        m_output = pending;
        m_operating = true;
    }
    if (standby)
        m_operating = false;
    // Repeating the present setting does not restart the settling time.
    if (wasOperating != m_operating || before.value != m_output.value || before.frequency != m_output.frequency
        || before.function != m_output.function) {
        m_previous = before;
        m_previousOperating = wasOperating;
        m_changedAt = now();
    }
}
