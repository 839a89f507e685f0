#pragma once

// What arrives at one input of the oscilloscope on the simulated bench.
enum class Waveform
{
    None,    // nothing connected (or a source that is off)
    DC,      // a steady level: offset
    Sine,    // amplitude peak-to-peak around offset, at frequency
    Square,  // amplitude peak-to-peak around offset, at frequency (probe compensator, amplitude mode)
    Edge,    // a fast square wave (calibration generator edge mode): riseTime, frequency
    Markers, // narrow time-marker pulses every period (1/frequency), height amplitude
};

struct Signal
{
    Waveform waveform = Waveform::None;
    double offset = 0.0;      // volts
    double amplitude = 0.0;   // volts peak-to-peak at the input
    double frequency = 0.0;   // hertz
    double riseTime = 0.0;    // seconds, 10 % to 90 %
    double delay = 0.0;       // seconds from the source to this input (cables, splitters)

    bool operator==(const Signal &) const = default;
};

// The inputs of the oscilloscope a signal can reach.
enum class ScopeInput
{
    CH1,
    CH2,
    CH3,
    CH4,
    AUX,
};
constexpr int kScopeInputCount = 5;
