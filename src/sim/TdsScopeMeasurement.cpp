/*
 * Computes waveforms and measurements from formulas when they are asked for, instead of storing
 * samples. The input signal passes through rawWaveform(), which applies coupling, bandwidth,
 * channel errors and timing; liveWaveform() adds the trigger result, and waveformOf() chooses
 * between live, frozen and reference data. measurementValue() measures that waveform and adds
 * noise to voltages. The MEASUrement commands edit the measurement setups and read their values,
 * and changes to a displayed slot are reported through setupChanged().
 */
#include "sim/TdsScope.h"

#include "sim/SignalPath.h"

#include "sim/TdsScopeTables.h"

#include <algorithm>
#include <cmath>

// The measurement engine of the simulated oscilloscope and its MEASUrement commands.

using namespace TdsTables;

// ---------------------------------------------------------------------------------------------
// Measurement engine

Signal TdsScope::inputSignal(ScopeInput input) const
{
    // The stored set of inputs takes precedence over the signal path while m_useShown is set, so
    // everything computed from here on follows it.
    if (m_useShown)
        return m_shown.inputs[static_cast<size_t>(input)];
    if (!m_path)
        return Signal{};
    return m_path->signalAt(input);
}

// Gives the bandwidth in Hz at the channel's present scale. With rated set, default parameters
// replace the channel's own, which gives rawWaveform() a reference to compare a degraded channel
// with.
double TdsScope::bandwidthOf(int channel, bool rated) const
{
    const TdsChannelParams p = rated ? TdsChannelParams{} : m_params.channels[channel];
    const ModelInfo &info = modelInfo(m_params.model);
    const double scale = m_settings.channels[channel].scale;
    if (p.bandwidthLowScale > 0 && scale < p.lowScaleLimit)
        return p.bandwidthLowScale;
    // The limits lie between the scale steps, so rounding cannot pick the wrong case: 0.001 lands
    // here, 0.002 in the next case and 0.005 in the last. A positive channel parameter wins;
    // otherwise the model's figure in MHz is converted to Hz and widened by the margin.
    if (scale < 0.0015)
        return p.bandwidth1mV > 0 ? p.bandwidth1mV
                                  : (info.bandwidth - info.reduction1mV) * 1e6 * kBandwidthMargin;
    if (scale < 0.0035)
        return p.bandwidth2mV > 0 ? p.bandwidth2mV
                                  : (info.bandwidth - info.reduction2mV) * 1e6 * kBandwidthMargin;
    return p.bandwidth > 0 ? p.bandwidth : info.bandwidth * 1e6 * kBandwidthMargin;
}

double TdsScope::responseAt(double frequency, double bandwidth) const
{
    // A constant signal passes at full gain, and a zero bandwidth must not reach the division
    // below.
    if (frequency <= 0 || bandwidth <= 0)
        return 1.0;
    const double x = frequency / bandwidth;
    // Both curves give 0.707 at the bandwidth itself but part above it: at twice the bandwidth the
    // single pole leaves 0.447 and the Gaussian 0.25.
    if (m_params.response == TdsResponse::SinglePole)
        return 1.0 / std::sqrt(1.0 + x * x);
    // Gaussian: exp(-k x^2) with k chosen so that the response is 1/sqrt(2) at the -3 dB point.
    return std::exp(-std::log(2.0) / 2 * x * x);
}

// Leaves the trigger time and validity to liveWaveform(). It must not ask for the trigger itself,
// because triggerFires() calls this method and the two would recurse.
TdsWaveform TdsScope::rawWaveform(int channel) const
{
    const Settings &s = m_settings;
    const Channel &ch = s.channels[channel];
    const TdsChannelParams &p = m_params.channels[channel];
    TdsWaveform w;
    Signal signal = inputSignal(static_cast<ScopeInput>(channel));
    // Ground replaces the whole signal, while AC coupling replaces only its offset. For Markers
    // that offset is a tenth of the amplitude below zero, so amplitude 2 gives -0.2.
    if (ch.coupling == Coupling::GND)
        signal = Signal{};
    else if (ch.coupling == Coupling::AC)
        signal.offset = signal.waveform == Waveform::Markers ? -signal.amplitude * 0.1 : 0.0;
    w.signal = signal;
    double bandwidth = bandwidthOf(channel);
    w.acGain = responseAt(signal.frequency, bandwidth);
    if (ch.bandwidthLimit) {
        // The limiter is a further single pole on top of the channel's response, so the gains
        // multiply. The rise time below uses only the lower of the two bandwidths.
        w.acGain *= 1.0 / std::sqrt(1.0 + std::pow(signal.frequency / kBandwidthLimit, 2));
        bandwidth = std::min(bandwidth, kBandwidthLimit);
    }
    // The usual rule that rise time is 0.35 over bandwidth: 87.5 MHz gives 4 ns. Rise times add as
    // the root of their squares, so a 3 ns edge then appears as 5 ns.
    const double channelRise = 0.35 / bandwidth;
    w.riseTime = std::sqrt(signal.riseTime * signal.riseTime + channelRise * channelRise);
    // The factory deskew lines the channels' edges up at mid-level; a channel slower than rated keeps
    // that alignment, so a bandwidth fault shows in the amplitude and not as skew.
    const double ratedRise = 0.35 / bandwidthOf(channel, true);
    // Uses the channel's bandwidth without the limiter, so switching the limiter does not move the
    // edge. A channel at its rated bandwidth gets a deskew of 0; for an ideal edge, 1.4 ns actual
    // against 0.7 ns rated gives 0.35 ns.
    const double faultRise = 0.35 / bandwidthOf(channel);
    const double deskew = (std::sqrt(signal.riseTime * signal.riseTime + faultRise * faultRise)
                           - std::sqrt(signal.riseTime * signal.riseTime + ratedRise * ratedRise)) / 2;
    w.gainError = p.gainError;
    w.readingOffset = p.offsetError - p.offsetScaleError * ch.offset;
    w.offset = ch.offset;
    w.position = ch.position;
    w.scale = ch.scale;
    w.noise = effectiveNoise(channel);
    w.skew = p.skew - deskew;
    // An error of 50 ppm gives a factor of 1.00005.
    w.timeFactor = 1.0 + m_params.timeBaseErrorPpm * 1e-6;
    const double horizontal = s.delayedMode ? s.delayScale : s.mainScale;
    // The record spans 50 points a division: 500 points fill the screen, 1000 hold twice as much.
    w.recordLength = horizontal * s.recordLength / 50.0;
    w.delayed = s.delayedMode;
    w.delayTime = s.delayTime;
    // Times count from the trigger. With a 10 ms record and the trigger at 20 percent, the record
    // starts at -2 ms; in delayed mode the delay is added.
    w.recordStart = (s.delayedMode ? s.delayTime : 0.0) - s.triggerPosition / 100 * w.recordLength;
    // The horizontal position puts that part of the record at the centre of the screen; the screen
    // stays within the record.
    w.screenLength = 10 * horizontal;
    const double half = w.screenLength / 2;
    const double lowest = w.recordStart + half;
    // std::clamp needs its lower bound not to exceed the upper one. A record no longer than the
    // screen could break that, so the upper bound is raised to the lower and the screen starts
    // with the record.
    const double highest = std::max(lowest, w.recordStart + w.recordLength - half);
    w.screenStart = std::clamp(w.recordStart + s.horizontalPosition / 100 * w.recordLength, lowest, highest) - half;
    return w;
}

// The result is in divisions: constant up to 50 MHz, then a straight line that reaches the high
// figure at the model's full trigger frequency. With 0.35 and 1 division and a full frequency of
// 500 MHz, 275 MHz needs 0.675.
double TdsScope::triggerSensitivity(double frequency) const
{
    const double full = modelInfo(m_params.model).triggerFull * 1e6;
    constexpr double kLow = 50e6;
    if (frequency <= kLow)
        return m_params.triggerSensitivityDiv;
    const double fraction = (frequency - kLow) / (full - kLow);
    return m_params.triggerSensitivityDiv
           + fraction * (m_params.triggerSensitivityHighDiv - m_params.triggerSensitivityDiv);
}

// The answer is in *fires; the return value is true on every path. *time stays 0 unless the
// crossing search is reached.
bool TdsScope::triggerFires(const Trigger &trigger, bool *fires, double *time) const
{
    *fires = false;
    *time = 0.0;
    if (trigger.source == Source::LINE) {
        *fires = true;
        return true;
    }
    TdsWaveform w;
    double threshold = trigger.level + m_params.triggerLevelError;
    double needed = 0.0;
    double scale = 1.0;
    if (trigger.source == Source::AUX) {
        w.signal = inputSignal(ScopeInput::AUX);
        w.riseTime = w.signal.riseTime;
        // The auxiliary input has a fixed threshold, so the level set for the trigger has no
        // effect on it.
        threshold = kAuxThreshold + m_params.auxLevelError;
        needed = m_params.auxSensitivity;
    } else {
        const int channel = static_cast<int>(trigger.source);
        w = rawWaveform(channel);
        w.acGain = 1.0;   // the trigger path has a bandwidth of its own
        scale = m_settings.channels[channel].scale;
        // Converts divisions to volts to match the swing: 0.35 division at 0.1 V per division
        // needs 0.035 V.
        needed = triggerSensitivity(w.signal.frequency) * scale;
    }
    const Signal &signal = w.signal;
    // These signals have no edges, so they cannot fire whatever the level.
    if (signal.waveform == Waveform::None || signal.waveform == Waveform::DC)
        return true;
    double couplingGain = 1.0;
    const double f = signal.frequency;
    // The two reject couplings shrink the swing, by 0.707 at their corner frequency, whereas noise
    // reject leaves the swing alone and asks for twice as much of it.
    if (trigger.coupling == TriggerCoupling::HFRej)
        couplingGain = 1.0 / std::sqrt(1.0 + std::pow(f / kHfRejectCorner, 2));
    else if (trigger.coupling == TriggerCoupling::LFRej)
        couplingGain = (f / kLfRejectCorner) / std::sqrt(1.0 + std::pow(f / kLfRejectCorner, 2));
    else if (trigger.coupling == TriggerCoupling::NoiseRej)
        needed *= 2;
    if (trigger.coupling == TriggerCoupling::AC || trigger.coupling == TriggerCoupling::LFRej)
        threshold += (w.lowLevel() + w.highLevel()) / 2;   // the level counts from the signal's mean
    const double swing = w.inputPeakToPeak() * couplingGain;
    if (swing < needed)
        return true;
    const double hysteresis = trigger.source == Source::AUX ? 0.0 : m_params.triggerHysteresisDiv * scale;
    const double mid = (w.lowLevel() + w.highLevel()) / 2;
    // The threshold must lie inside the swing by half the hysteresis at each end. With a middle of
    // 0, a swing of 1 and a hysteresis of 0.2, levels from -0.4 to 0.4 can fire.
    if (threshold < mid - swing / 2 + hysteresis / 2 || threshold > mid + swing / 2 - hysteresis / 2)
        return true;
    *fires = w.crossing(threshold, trigger.falling, 0.0, time);
    return true;
}

bool TdsScope::mainTriggered() const
{
    bool fires = false;
    double time = 0.0;
    triggerFires(m_settings.mainTrigger, &fires, &time);
    return fires;
}

bool TdsScope::delayTriggered() const
{
    bool fires = false;
    double time = 0.0;
    triggerFires(m_settings.delayTrigger, &fires, &time);
    return fires;
}

bool TdsScope::triggered() const
{
    if (!mainTriggered())
        return false;
    // The delayed trigger counts only when the delayed sweep is shown and waits for it; in all
    // other cases the main trigger decides alone.
    if (m_settings.delayedMode && m_settings.delayTriggerAfter)
        return delayTriggered();
    return true;
}

TdsWaveform TdsScope::liveWaveform(int channel) const
{
    TdsWaveform w = rawWaveform(channel);
    bool fires = false;
    double time = 0.0;
    triggerFires(m_settings.mainTrigger, &fires, &time);
    w.triggerTime = time;
    // Auto mode shows a waveform even without a trigger, with trigger time 0. Normal mode needs
    // triggered(), which may include the delayed trigger, although the trigger time always comes
    // from the main one.
    w.valid = !m_settings.normalTrigger || triggered();
    return w;
}

TdsWaveform TdsScope::waveformOf(int index) const
{
    if (index >= 0 && index < channelCount()) {
        // Frozen copies are used only once stopped and only if they are valid; otherwise even a
        // stopped scope computes from the present settings.
        if (!m_settings.running && m_frozenValid)
            return m_frozen[index];
        return liveWaveform(index);
    }
    // The range test comes first, as it protects the index into m_referenceSaved. Whatever matches
    // neither case gets a default waveform, so callers should look at valid.
    if (index >= kRef1 && index < kRef1 + 4 && m_referenceSaved[index - kRef1])
        return m_references[index - kRef1];
    return TdsWaveform{};
}

double TdsScope::noisy(double value, double sigma)
{
    // std::normal_distribution requires a positive deviation, and the unmeasurable marker must
    // stay exact because callers compare it with ==.
    if (sigma <= 0 || value == TdsWaveform::kNotMeasurable)
        return value;
    std::normal_distribution<double> normal(0.0, sigma);
    return value + normal(m_random);
}

double TdsScope::measurementValue(const MeasurementSetup &setup)
{
    const TdsWaveform first = waveformOf(setup.source1);
    const TdsWaveform second = waveformOf(setup.source2);
    TdsWaveform::Measurement type = setup.type;
    if (!m_settings.histogramMethod) {
        // The min-max method takes the extremes, noise included, as the top and base.
        if (type == TdsWaveform::High)
            type = TdsWaveform::Maximum;
        else if (type == TdsWaveform::Low)
            type = TdsWaveform::Minimum;
        else if (type == TdsWaveform::Amplitude)
            type = TdsWaveform::PeakToPeak;
    }
    const double value = first.measure(type, &second, setup.edge1Falling, setup.edge2Falling);
    // Only voltages get noise, so times and frequencies are returned as computed. A mean averages
    // noise out and gets a tenth of it, other voltages three tenths: 10 mV of noise becomes 1 mV
    // or 3 mV.
    if (!isVoltage(setup.type))
        return value;
    return noisy(value, first.noise * (type == TdsWaveform::Mean ? 0.1 : 0.3));
}

void TdsScope::setLevelToSignal(Trigger &trigger)
{
    // Relies on the channels coming first in Source; AUX and LINE leave the level as it was.
    if (trigger.source > Source::CH4)
        return;
    const TdsWaveform w = rawWaveform(static_cast<int>(trigger.source));
    const double mid = (w.unclipped(w.highLevel()) + w.unclipped(w.lowLevel())) / 2;
    // triggerFires() adds the level error again, so it is taken off here. For a signal from 0 to 2
    // V and an error of 0.05 V the stored level is 0.95 V and the effective threshold 1 V.
    trigger.level = mid - m_params.triggerLevelError;
}

void TdsScope::alignActiveCursorWithRisingEdge()
{
    const TdsWaveform w = waveformOf(m_settings.selected);
    if (!w.valid || w.signal.frequency <= 0)
        return;
    const double period = 1.0 / w.signal.frequency;
    const double mid = (w.lowLevel() + w.highLevel()) / 2;
    // The middle of the record in the signal's own time, which undoes the conversion made for the
    // cursor further down.
    const double centre = w.triggerTime + (w.recordStart + w.recordLength / 2) / w.timeFactor;
    double before = 0.0;
    // Searching from one period before the centre finds the edge on its left, and the next edge
    // follows a period later. With the centre at 0, a period of 1 ms and an edge at -0.7 ms, the
    // edge at 0.3 ms is nearer and is taken.
    if (!w.crossing(mid, false, centre - period, &before))
        return;
    const double after = before + period;
    const double nearest = std::abs(before - centre) <= std::abs(after - centre) ? before : after;
    double cursor = (nearest - w.triggerTime) * w.timeFactor;
    // recordStart contains the delay in delayed mode, but cursor positions do not, so it is
    // removed again.
    if (w.delayed)
        cursor -= w.delayTime;
    if (m_settings.cursorFunction == CursorFunction::Paired)
        m_settings.paired[m_settings.pairedSelect] = cursor;
    else
        m_settings.vbars[m_settings.vbarSelect] = cursor;
}

double TdsScope::shownPeakToPeak()
{
    for (int slot = 0; slot < TdsReadingUpdates::kDisplayed; ++slot) {
        const MeasurementSetup &m = m_settings.measurements[static_cast<size_t>(slot)];
        if (m.state && m.type == TdsWaveform::PeakToPeak) {
            const double value = displayedValue(slot);
            // The first active peak-to-peak slot decides, even if it cannot be measured; later
            // slots are not tried. A peak-to-peak value is not negative, so -1 can stand for no
            // reading.
            return value < TdsWaveform::kNotMeasurable ? value : -1.0;
        }
    }
    return -1.0;
}

// ---------------------------------------------------------------------------------------------
// MEASUrement commands

bool TdsScope::cmdMeasurement(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    const QByteArray &k = c.key;
    if (k == "MEASU:METH") {
        if (c.query) {
            r.append(withHeader("MEASUrement:METHod", form(s.histogramMethod ? "HIStogram" : "MINMax")));
            return true;
        }
        const int method = choice(c.argument, {"HIStogram", "MINMax"});
        if (method < 0)
            return false;
        if (s.histogramMethod != (method == 0))
            recordChanged(now(), s, m_inputs);
        s.histogramMethod = method == 0;
        return true;
    }
    const bool immediate = k.startsWith("MEASU:IMM");
    MeasurementSetup *setup = &s.immediate;
    QByteArray path = "MEASUrement:IMMed";
    if (!immediate) {
        const int which = c.suffix(1);
        if (which < 1 || which > 4)
            return false;
        setup = &s.measurements[which - 1];
        path = "MEASUrement:MEAS" + nr1(which);
    }
    // Skips "MEASU:IMM:" with 10 characters or "MEASU:MEAS:" with 11. A bare key leaves the item
    // empty, which measurementItem() treats as a query for the whole setup.
    const QByteArray item = k.mid(immediate ? 10 : 11);
    const MeasurementSetup before = *setup;
    const bool ok = measurementItem(c, r, immediate, path, *setup, item);
    // Comparing with the copy filters out queries and settings that repeat the present value. The
    // immediate setup has no displayed slot, so its changes are not reported.
    if (ok && !immediate && !(before == *setup))
        setupChanged(c.suffix(1) - 1, before);
    return ok;
}

// Writes directly into the setup it is given and reports nothing itself; cmdMeasurement() finds
// the changes by comparison. Units, values and the whole setup can only be queried.
bool TdsScope::measurementItem(const Command &c, QByteArrayList &r, bool immediate, const QByteArray &path,
                               MeasurementSetup &measurement, const QByteArray &item)
{
    MeasurementSetup *setup = &measurement;
    if (item.isEmpty()) {
        if (!c.query)
            return false;
        r.append(measurementReply(path, *setup));
        return true;
    }
    if (item == "TYP") {
        if (c.query) {
            r.append(withHeader(path + ":TYPe", form(kMeasurementTypes.at(setup->type))));
            return true;
        }
        const int type = choice(c.argument, kMeasurementTypes);
        if (type < 0)
            return false;
        // The cast relies on kMeasurementTypes having the order of the Measurement enum.
        setup->type = static_cast<TdsWaveform::Measurement>(type);
        return true;
    }
    if (item == "SOU") {
        const int which = c.suffix(2);
        if (which < 1 || which > 2)
            return false;
        int &source = which == 1 ? setup->source1 : setup->source2;
        if (c.query) {
            r.append(withHeader(path + ":SOUrce" + nr1(which), waveformName(source)));
            return true;
        }
        return waveformArgument(c.argument, &source);
    }
    if (item == "VAL") {
        if (!c.query)
            return false;
        const int slot = immediate ? -1 : c.suffix(1) - 1;
        // The early reading is counted before the value is fetched, and the value is returned all
        // the same. Slot -1 stands for the immediate measurement.
        if (readingLags(slot))
            ++m_earlyReadings;
        const double value = immediate ? immediateValue() : displayedValue(slot);
        r.append(withHeader(path + ":VALue", nr3(value)));
        return true;
    }
    if (item == "UNI") {
        if (!c.query)
            return false;
        r.append(withHeader(path + ":UNIts", unitOf(setup->type)));
        return true;
    }
    if (item == "STATE") {
        if (c.query) {
            r.append(withHeader(path + ":STATE", setup->state ? "1" : "0"));
            return true;
        }
        return onOff(c.argument, &setup->state);
    }
    if (item == "DEL:DIR") {
        if (c.query) {
            r.append(withHeader(path + ":DELay:DIRection", form(kDirections.at(setup->backwards ? 1 : 0))));
            return true;
        }
        const int direction = choice(c.argument, kDirections);
        if (direction < 0)
            return false;
        setup->backwards = direction == 1;
        return true;
    }
    if (item == "DEL:EDGE") {
        // The edge number sits on the fourth keyword: in "MEASU:MEAS1:DEL:EDGE2", suffix(1) is 1
        // and suffix(3) is 2.
        const int which = c.suffix(3);
        if (which < 1 || which > 2)
            return false;
        bool &falling = which == 1 ? setup->edge1Falling : setup->edge2Falling;
        if (c.query) {
            r.append(withHeader(path + ":DELay:EDGE" + nr1(which), form(kSlopes.at(falling ? 1 : 0))));
            return true;
        }
        const int slope = choice(c.argument, kSlopes);
        if (slope < 0)
            return false;
        falling = slope == 1;
        return true;
    }
    return false;
}
