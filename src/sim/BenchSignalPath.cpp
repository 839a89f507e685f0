/*
 * Works out which signal reaches each oscilloscope input and how late it arrives. signalAt() looks
 * at the plug made by hand first and otherwise asks routedSource(), which reads the relays of both
 * scanners through the route table; sourceSignal() then turns the chosen source into a waveform,
 * and the cable delay comes last. No result is kept between calls, so an answer reflects the
 * relays and instruments at that moment. The instruments are borrowed pointers that may be null.
 */
#include "sim/BenchSignalPath.h"

#include "sim/At5010Attenuator.h"
#include "sim/Cg5011Generator.h"
#include "sim/Fluke5100Calibrator.h"
#include "sim/Si5020Scanner.h"
#include "sim/SimSignalGenerator.h"

#include <algorithm>

namespace {

// A PG506 in standard-amplitude mode: a 1 kHz square wave from ground up to its setting.
constexpr double kPg506Volts = 0.5;
constexpr double kPg506Hertz = 1000.0;
// Pulses of a hand-held time-mark generator.
constexpr double kMarkerHeight = 1.0;

} // namespace

// Codes are read in pairs of bank letter and relay digit. The CH1 in the source rows has no
// effect: routedSource() reads input only for input points and source only for the others.
const std::vector<BenchSignalPath::RoutePoint> &BenchSignalPath::routePoints()
{
    // The bench's relay wiring: the first scanner switches the system cables of the inputs, the
    // second the sources; the calibration generator's edge and the probe compensator also switch
    // their return (bank B of the second scanner, "D" in the file).
    static const std::vector<RoutePoint> points = {
        {"CH1", "A1", true, ScopeInput::CH1, BenchSource::None},
        {"CH2", "A2", true, ScopeInput::CH2, BenchSource::None},
        {"CH3", "A3", true, ScopeInput::CH3, BenchSource::None},
        {"CH4", "A4", true, ScopeInput::CH4, BenchSource::None},
        {"AUXTR", "A5", true, ScopeInput::AUX, BenchSource::None},
        {"CALIB", "C1", false, ScopeInput::CH1, BenchSource::Calibrator},
        {"SG", "C2", false, ScopeInput::CH1, BenchSource::Generator},
        {"CG", "C3D3", false, ScopeInput::CH1, BenchSource::CalGenOutput},
        {"CGTR", "C4", false, ScopeInput::CH1, BenchSource::CalGenTrigger},
        {"PRCAL", "C5D5", false, ScopeInput::CH1, BenchSource::ProbeCompensator},
    };
    return points;
}

QString BenchSignalPath::routerConfigText()
{
    QString text;
    for (const RoutePoint &point : routePoints())
        text += QStringLiteral("%1:%2;\n").arg(QLatin1String(point.name), QLatin1String(point.codes));
    return text;
}

// The order matters: relayClosed() looks up codes A and B in the first scanner and C and D in the
// second. A null scanner's relays count as open.
void BenchSignalPath::setScanners(Si5020Scanner *first, Si5020Scanner *second)
{
    m_scanners = {first, second};
}

bool BenchSignalPath::relayClosed(char code, char digit) const
{
    // A and B are the first scanner's banks; C and D the second scanner's A and B.
    const int scanner = (code == 'A' || code == 'B') ? 0 : 1;
    // Code D with digit 3 therefore asks the second scanner about relay 3 of its bank B.
    const char bank = (code == 'A' || code == 'C') ? 'A' : 'B';
    const Si5020Scanner *s = m_scanners.at(scanner);
    return s && s->isClosed(bank, digit - '0');
}

bool BenchSignalPath::onCommonLine(const RoutePoint &point) const
{
    // For "C3D3" relay 3 must be closed in both banks of the second scanner; one open relay takes
    // the point off the line.
    for (const char *code = point.codes; code[0] != '\0' && code[1] != '\0'; code += 2) {
        if (!relayClosed(code[0], code[1]))
            return false;
    }
    return true;
}

// Closing A1 and C1 gives Calibrator for CH1; closing C2 as well makes two sources and gives None.
// Several inputs may share the line, so A1, A2 and C1 together feed both CH1 and CH2.
BenchSource BenchSignalPath::routedSource(ScopeInput input) const
{
    bool inputOnLine = false;
    BenchSource found = BenchSource::None;
    int sources = 0;
    for (const RoutePoint &point : routePoints()) {
        if (!onCommonLine(point))
            continue;
        if (point.isInput) {
            inputOnLine = inputOnLine || point.input == input;
        } else {
            // Holds the last source seen, so it is meaningful only when the count ends at one.
            found = point.source;
            ++sources;
        }
    }
    return inputOnLine && sources == 1 ? found : BenchSource::None;
}

double BenchSignalPath::generatorGainAt(double hertz) const
{
    double gain = m_generator ? m_generator->gainAt(hertz) : 1.0;
    if (m_attenuator)
        gain /= 1.0 + m_attenuator->accuracyError();
    // With a loss of 0.02 per GHz the factor at 500 MHz is 1 - 0.02 * 0.5 = 0.99.
    return gain * (1.0 - m_pathLossPerGHz * hertz / 1e9);
}

Signal BenchSignalPath::sourceSignal(BenchSource source, bool throughRouter) const
{
    Signal s;
    switch (source) {
    case BenchSource::None:
        break;
    case BenchSource::Calibrator:
        // The hand settings count only while there is no calibrator object; one in standby does
        // not fall back to them.
        if (m_calibrator) {
            s = m_calibrator->outputSignal();
        } else if (m_manual.calibratorOn) {
            s.waveform = Waveform::DC;
            s.offset = m_manual.calibratorVolts;
        }
        break;
    case BenchSource::Generator:
        if (m_generator) {
            s = m_generator->outputSignal();
            if (m_attenuator)
                s.amplitude *= m_attenuator->gain();
            if (throughRouter)
                s.amplitude *= 1.0 - m_pathLossPerGHz * s.frequency / 1e9;
        } else if (m_manual.generatorOn) {
            s.waveform = Waveform::Sine;
            s.frequency = m_manual.generatorFrequency;
            s.amplitude = m_manual.generatorAmplitude;
        }
        break;
    case BenchSource::CalGenOutput:
        if (m_calGenerator)
            s = m_calGenerator->mainOutput();
        break;
    case BenchSource::CalGenTrigger:
        if (m_calGenerator)
            s = m_calGenerator->triggerOutput();
        break;
    case BenchSource::ProbeCompensator:
        if (m_probeCompensator)
            s = m_probeCompensator();
        break;
    case BenchSource::TimeMarkGenerator:
        // Keeps the division below from a zero period; 1e-3 s gives 1000 Hz.
        if (m_manual.markerPeriod > 0) {
            s.waveform = Waveform::Markers;
            s.amplitude = kMarkerHeight;
            s.frequency = 1.0 / m_manual.markerPeriod;
        }
        break;
    case BenchSource::Pg506:
        s.waveform = Waveform::Square;
        s.amplitude = kPg506Volts;
        // The offset is the middle of the swing: 0.25 V with 0.5 V peak to peak spans 0 to 0.5 V.
        s.offset = kPg506Volts / 2.0;
        s.frequency = kPg506Hertz;
        break;
    case BenchSource::SystemCable1:
        // This cannot recurse endlessly: signalAt() resolves a SystemCable1 plug through the
        // router itself and never passes that value back here.
        return signalAt(ScopeInput::CH1);
    }
    return s;
}

Signal BenchSignalPath::signalAt(ScopeInput input) const
{
    const BenchSource hand = m_hand[static_cast<int>(input)];
    if (hand == BenchSource::SystemCable1) {
        if (!m_systemCables)
            return Signal{};
        // The system CH1 cable is plugged into this input, so CH1's relays and CH1's cable delay
        // apply, whichever input was asked for.
        Signal s = sourceSignal(routedSource(ScopeInput::CH1), true);
        s.delay += cableDelay(ScopeInput::CH1);
        return s;
    }
    // A hand plug bypasses the router: it gets no path loss or cable delay and works with the
    // system cables disconnected.
    if (hand != BenchSource::None)
        return sourceSignal(hand, false);
    if (!m_systemCables)
        return Signal{};
    Signal s = sourceSignal(routedSource(input), true);
    if (s.waveform != Waveform::None)
        s.delay += cableDelay(input);
    return s;
}

double BenchSignalPath::lastSettledAt(double now) const
{
    double last = 0.0;
    // A change still settling is ignored: switched at 10.0 s with 0.5 s settling, it counts from
    // 10.5 s on.
    if (m_calibrator && m_calibrator->settledAt() <= now)
        last = m_calibrator->settledAt();
    for (const Si5020Scanner *scanner : m_scanners) {
        if (scanner)
            last = std::max(last, scanner->lastSettledAt(now));
    }
    return last;
}
