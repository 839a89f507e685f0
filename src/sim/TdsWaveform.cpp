/*
 * Works out voltages, edge times and measurements of a waveform by formula from its description,
 * without any samples. Two time scales meet here: true time at the input, and displayed time,
 * which starts at the trigger and is stretched by timeFactor. Voltages likewise exist as input
 * levels and as displayed levels with the channel's errors and clipping. shapeAt and crossing work
 * on the input side, while valueAt, edgeTime and measure convert to what the screen shows. Nothing
 * is cached, so a changed field takes effect at the next call.
 */
#include "sim/TdsWaveform.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The digitizer covers a little more than the ten divisions of the screen.
constexpr double kScreenHalfDivisions = 5.12;
// A timing measurement needs this much of a period in the record, and this many divisions of signal.
constexpr double kPeriodsNeeded = 1.05;
constexpr double kDivisionsNeeded = 0.25;
// Time markers are narrow pulses: their top lasts this part of the period.
constexpr double kMarkerWidth = 0.1;

// fmod keeps the sign of x, so times before the first period would give a negative phase; here
// -0.3 modulo 1 gives 0.7.
double positiveModulo(double x, double m)
{
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

} // namespace

bool TdsWaveform::periodic() const
{
    switch (signal.waveform) {
    case Waveform::Sine:
    case Waveform::Square:
    case Waveform::Edge:
    case Waveform::Markers:
        return signal.frequency > 0 && signal.amplitude > 0;
    case Waveform::None:
    case Waveform::DC:
        break;
    }
    return false;
}

double TdsWaveform::period() const
{
    return signal.frequency > 0 ? 1.0 / signal.frequency : 0.0;
}

// The amplitude is peak to peak, half of it on either side of the offset, except that markers
// stand on the offset. Only a sine shrinks with acGain: offset 1, amplitude 2 and gain 0.5 give
// 0.5 and 1.5.
double TdsWaveform::lowLevel() const
{
    switch (signal.waveform) {
    case Waveform::None: return 0.0;
    case Waveform::DC: return signal.offset;
    case Waveform::Sine: return signal.offset - acGain * signal.amplitude / 2;
    case Waveform::Square:
    case Waveform::Edge: return signal.offset - signal.amplitude / 2;
    case Waveform::Markers: return signal.offset;
    }
    return 0.0;
}

double TdsWaveform::highLevel() const
{
    switch (signal.waveform) {
    case Waveform::None: return 0.0;
    case Waveform::DC: return signal.offset;
    case Waveform::Sine: return signal.offset + acGain * signal.amplitude / 2;
    case Waveform::Square:
    case Waveform::Edge: return signal.offset + signal.amplitude / 2;
    case Waveform::Markers: return signal.offset + signal.amplitude;
    }
    return 0.0;
}

double TdsWaveform::inputPeakToPeak() const
{
    return highLevel() - lowLevel();
}

double TdsWaveform::highFraction() const
{
    return signal.waveform == Waveform::Markers ? kMarkerWidth : 0.5;
}

double TdsWaveform::shapeAt(double t) const
{
    // A later delay or a larger skew moves the shape to the right; its rising edge starts, or the
    // sine passes its offset, at u = 0.
    const double u = t - signal.delay - skew;
    const double lo = lowLevel();
    const double hi = highLevel();
    switch (signal.waveform) {
    case Waveform::None:
    case Waveform::DC:
        return lo;
    case Waveform::Sine:
        return signal.offset + acGain * signal.amplitude / 2 * std::sin(2 * kPi * signal.frequency * u);
    case Waveform::Square:
    case Waveform::Edge:
    case Waveform::Markers: {
        const double p = period();
        if (p <= 0)
            return lo;
        const double top = highFraction() * p;
        // The ramp may take at most half of the high time, so the top is reached before the fall
        // begins. The tiny lower bound keeps the divisions below from dividing by zero when
        // riseTime is 0.
        const double r = std::max(1e-15, std::min(riseTime, top / 2));
        const double x = positiveModulo(u, p);
        if (x < r)
            return lo + (hi - lo) * x / r;
        if (x < top)
            return hi;
        if (x < top + r)
            return hi - (hi - lo) * (x - top) / r;
        return lo;
    }
    }
    return 0.0;
}

// Solves the shape of shapeAt for time, so a change to either has to be made in both. On failure
// *time is left alone.
bool TdsWaveform::crossing(double level, bool falling, double from, double *time) const
{
    const double p = period();
    if (!periodic() || p <= 0)
        return false;
    double phaseTime = 0.0;   // time within a period of the crossing, from the start of the period
    if (signal.waveform == Waveform::Sine) {
        const double a = acGain * signal.amplitude / 2;
        // A level that only touches the peak does not count as crossed, and the check keeps the
        // argument of asin inside -1 to 1.
        if (a <= 0 || std::abs(level - signal.offset) >= a)
            return false;
        const double theta = std::asin((level - signal.offset) / a);
        phaseTime = (falling ? kPi - theta : theta) / (2 * kPi) * p;
    } else {
        const double lo = lowLevel();
        const double hi = highLevel();
        if (level <= lo || level >= hi)
            return false;
        const double q = (level - lo) / (hi - lo);
        const double top = highFraction() * p;
        const double r = std::max(1e-15, std::min(riseTime, top / 2));
        // The fall starts at top and runs downwards, so a level a quarter of the way up is met
        // three quarters into the ramp.
        phaseTime = falling ? top + (1 - q) * r : q * r;
    }
    const double base = phaseTime + signal.delay + skew;
    // Picks the first whole period that is not before from: base 0.2 ms, period 1 ms and from 2.5
    // ms give k = 3 and 3.2 ms. The small tolerance keeps an edge lying exactly on from from being
    // skipped by rounding.
    const double k = std::ceil((from - base) / p - 1e-9);
    *time = base + k * p;
    return true;
}

// A higher position moves the window down in volts: at 0.1 V per division, offset 0 and position 1
// it spans -0.612 to 0.412 V.
double TdsWaveform::clipLow() const
{
    return offset + (-kScreenHalfDivisions - position) * scale;
}

double TdsWaveform::clipHigh() const
{
    return offset + (kScreenHalfDivisions - position) * scale;
}

// The gain error acts on the distance from the offset setting, so a level equal to the offset is
// shifted by readingOffset alone.
double TdsWaveform::unclipped(double volts) const
{
    return volts + gainError * (volts - offset) + readingOffset;
}

double TdsWaveform::display(double volts) const
{
    return std::clamp(unclipped(volts), clipLow(), clipHigh());
}

double TdsWaveform::valueAt(double displayedTime) const
{
    return display(shapeAt(triggerTime + displayedTime / timeFactor));
}

double TdsWaveform::valueAtCursor(double cursorTime) const
{
    return valueAt(delayed ? delayTime + cursorTime : cursorTime);
}

bool TdsWaveform::onScreen(double cursorTime) const
{
    const double displayed = delayed ? delayTime + cursorTime : cursorTime;
    // Half a point of slack either side: a cursor on the edge graticule line is still on the screen.
    const double slack = screenLength / 1000;
    return displayed >= screenStart - slack && displayed <= screenStart + screenLength + slack;
}

// The middle is taken from the input levels, so clipping on the screen does not move the edge. An
// edge after the end of the record counts as not measurable.
double TdsWaveform::edgeTime(bool falling) const
{
    const double mid = (lowLevel() + highLevel()) / 2;
    double t = 0.0;
    if (!crossing(mid, falling, triggerTime + recordStart / timeFactor, &t))
        return kNotMeasurable;
    const double displayed = (t - triggerTime) * timeFactor;
    return displayed <= recordStart + recordLength ? displayed : kNotMeasurable;
}

double TdsWaveform::measure(Measurement type, const TdsWaveform *second, bool fallingEdge1,
                            bool fallingEdge2) const
{
    if (!valid)
        return kNotMeasurable;
    // The levels pass through display first, so a signal reaching beyond the window is measured as
    // clipped.
    const double lo = display(lowLevel());
    const double hi = display(highLevel());
    // Noise widens the extremes by three times its rms value at each end, but not past the window.
    const double maximum = std::min(hi + 3 * noise, clipHigh());
    const double minimum = std::max(lo - 3 * noise, clipLow());
    const double high = highFraction();
    const bool timed = periodic() && (hi - lo) / scale >= kDivisionsNeeded;
    // The period is in displayed time, so a time-base error shows in the readings. A 5 ms record
    // can time periods up to about 4.76 ms.
    const double p = period() * timeFactor;
    const bool wholePeriod = timed && recordLength >= kPeriodsNeeded * p;
    // The equal rising and falling ramps cancel out, so weighting by the high fraction is enough:
    // markers from 0 to 1 V average 0.1 V.
    const double mean = signal.waveform == Waveform::Sine ? (lo + hi) / 2 : lo + (hi - lo) * high;

    switch (type) {
    case Amplitude: return hi - lo;
    case High: return hi;
    case Low: return lo;
    case Maximum: return maximum;
    case Minimum: return minimum;
    case PeakToPeak: return maximum - minimum;
    case Mean:
    case CycleMean:
        return periodic() ? mean : lo;
    case Rms:
    case CycleRms: {
        if (!periodic())
            return std::abs(lo);
        // A sine adds its peak-to-peak squared over 8 to the squared mean: 2 V peak to peak around
        // zero gives 0.707 V.
        if (signal.waveform == Waveform::Sine)
            return std::sqrt(mean * mean + (hi - lo) * (hi - lo) / 8);
        return std::sqrt(hi * hi * high + lo * lo * (1 - high));
    }
    case Area:
    case CycleArea:
        return (periodic() ? mean : lo) * recordLength;
    case Frequency: return wholePeriod ? 1.0 / p : kNotMeasurable;
    case Period: return wholePeriod ? p : kNotMeasurable;
    case PositiveWidth: return wholePeriod ? p * high : kNotMeasurable;
    case NegativeWidth: return wholePeriod ? p * (1 - high) : kNotMeasurable;
    case PositiveDuty: return wholePeriod ? 100 * high : kNotMeasurable;
    case NegativeDuty: return wholePeriod ? 100 * (1 - high) : kNotMeasurable;
    case Burst: return timed ? recordLength : kNotMeasurable;
    case PositiveOvershoot:
    case NegativeOvershoot:
        return timed ? 0.0 : kNotMeasurable;
    case Rise:
    case Fall: {
        if (!timed)
            return kNotMeasurable;
        // From 10 to 90 % a sine runs between -0.8 and 0.8 of its peak, about 0.295 of a period.
        if (signal.waveform == Waveform::Sine)
            return 2 * std::asin(0.8) / (2 * kPi) * p;
        return 0.8 * std::min(riseTime, high * period() / 2) * timeFactor;
    }
    case Delay: {
        if (!second || !second->valid || !timed)
            return kNotMeasurable;
        // Each edge is the first in its own record, and the result is negative when the second
        // source's edge comes earlier.
        const double first = edgeTime(fallingEdge1);
        const double other = second->edgeTime(fallingEdge2);
        if (first == kNotMeasurable || other == kNotMeasurable)
            return kNotMeasurable;
        return other - first;
    }
    }
    return kNotMeasurable;
}
