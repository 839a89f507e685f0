#pragma once

#include "sim/Signal.h"

// One waveform record of the simulated oscilloscope, kept as a description rather than as samples:
// what reached the input, how the channel transformed it and which stretch of time the record spans.
// A live channel builds one per reading; a stopped acquisition or a reference waveform keeps a copy.
class TdsWaveform
{
public:
    // The measurements of the instrument; the order is the order of the type keywords.
    enum Measurement
    {
        Amplitude, Area, Burst, CycleArea, CycleMean, CycleRms, Delay, Fall, Frequency, High, Low,
        Maximum, Mean, Minimum, NegativeDuty, NegativeOvershoot, NegativeWidth, PositiveDuty,
        PositiveOvershoot, PositiveWidth, Period, PeakToPeak, Rise, Rms,
    };

    // The value the instrument returns when a measurement cannot be made.
    static constexpr double kNotMeasurable = 9.9e37;

    bool valid = false;           // false: nothing was acquired (no record)
    Signal signal;                // what reached the input
    double acGain = 1.0;          // bandwidth roll-off of a sine at its frequency
    double riseTime = 0.0;        // 10-90 % rise of edges after the channel's bandwidth
    double gainError = 0.0;
    double readingOffset = 0.0;   // volts every reading is shifted by
    double offset = 0.0;          // vertical offset setting
    double position = 0.0;        // vertical position, divisions
    double scale = 0.1;           // volts per division
    double noise = 0.0;           // effective rms noise of a reading
    double skew = 0.0;            // seconds the channel lags its input
    double timeFactor = 1.0;      // displayed time per true second (1 + time-base error)
    double triggerTime = 0.0;     // true time of the trigger event (displayed time 0)
    double recordStart = 0.0;     // displayed seconds relative to the trigger
    double recordLength = 5e-3;   // displayed seconds
    bool delayed = false;         // the record is the delayed sweep: cursor times count from delayTime
    double delayTime = 0.0;
    double screenStart = -2.5e-3; // displayed seconds at the left edge of the screen
    double screenLength = 5e-3;   // ten divisions

    // Volts shown at a displayed time (clipped to the digitizer's window), without noise.
    double valueAt(double displayedTime) const;
    // The value under a cursor placed at a time on the screen's time axis.
    double valueAtCursor(double cursorTime) const;
    // Whether a cursor at that time lies on the screen.
    bool onScreen(double cursorTime) const;
    // A measurement without noise; second is the other source of a delay measurement, the slopes
    // are those of its two edges.
    double measure(Measurement type, const TdsWaveform *second = nullptr, bool fallingEdge1 = false,
                   bool fallingEdge2 = false) const;

    // A level at the input as the channel's gain and offset errors show it, without the screen's clipping
    // (the trigger circuit sees beyond the screen).
    double unclipped(double volts) const;
    // Lowest and highest level of the signal at the input (after the roll-off).
    double lowLevel() const;
    double highLevel() const;
    // The true time, at or after from, of the next crossing of a level at the input on the given
    // slope; returns false when the signal never crosses it.
    bool crossing(double level, bool falling, double from, double *time) const;
    // Peak-to-peak at the input after the roll-off, in volts.
    double inputPeakToPeak() const;

private:
    double period() const;
    double shapeAt(double inputTime) const;       // input volts at a true time at the input
    double display(double volts) const;           // gain, offset error and clipping
    bool periodic() const;
    double edgeTime(bool falling) const;          // displayed time of the first mid-level edge
    double clipLow() const;
    double clipHigh() const;
    double highFraction() const;                  // part of a period spent at the high level
};
