#pragma once

#include <QString>

#include <optional>

class Station;

// One number read from the oscilloscope, with the scale it was read at and what the digitizer resolves
// there.

// The scale a reading was taken at, as far as the procedure knows it where it reads: the vertical scale
// of the channel read (V/div) for a voltage, the time base of the sweep (s/div) for a time.
struct ReadingSetup
{
    enum class Axis
    {
        Unknown,
        Voltage,
        Time,
    };
    Axis axis = Axis::Unknown;
    double perDivision = 0;
};
constexpr ReadingSetup VoltsPerDivision(double scale)
{
    return {ReadingSetup::Axis::Voltage, scale};
}
constexpr ReadingSetup SecondsPerDivision(double scale)
{
    return {ReadingSetup::Axis::Time, scale};
}

// The step a reading resolves, in its unit, and how it was found.
struct Resolution
{
    double step = 0;
    QString basis;   // "1/25 division at 100 mV/div", "the cursor search's step"
};

// What the digitizer resolves at a set-up, never the digits of a reply: 1/25 division vertically (8 bits
// over 10.24 divisions), one sample interval in time (50 points a division whatever the record length).
// Averaging does not make it finer. None where the set-up is not known.
std::optional<Resolution> DigitizerResolution(const ReadingSetup &setup);

// The resolution of an edge found by stepping a cursor: the edge lies within the last step.
Resolution SearchStep(double step);

// One number read from the oscilloscope, with what it was read at.
struct ScopeReading
{
    double value = 0;                     // the number at the start of the reply
    std::optional<Resolution> resolution; // what the digitizer resolves at the set-up
    ReadingSetup setup;

    // False for the instrument's "no measurement" value (9.9E37): a number, but nothing measured.
    bool measured() const;
};

// Queries the oscilloscope for a number; none when the reply holds none (empty, unreadable, or a reply
// that never came).
std::optional<ScopeReading> QueryMeasured(Station &station, const QString &query, const ReadingSetup &setup = {});

// The resolution of a reading; none without one.
std::optional<Resolution> ResolutionOf(const std::optional<ScopeReading> &reading);

// The value when the instrument measured one, so a search can tell a reading from its absence.
std::optional<double> MeasuredValue(const std::optional<ScopeReading> &reading);

// The number a row compares where a missing measurement is not filtered: the reply's own number in
// single precision (9.9E37 for "no measurement", a number beyond single precision as the largest one),
// 0 for a reply with no number, so the row fails with what was read instead of stopping the test.
float ComparedValue(const std::optional<ScopeReading> &reading);
