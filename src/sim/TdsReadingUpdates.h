#pragma once

#include <array>

// When the readings of the simulated oscilloscope catch up with a change. The scope computes its
// displayed measurements from the last complete acquisition and shows them at its update tick,
// about every third of a second; an immediate measurement is computed when asked, from the last
// complete acquisition. Until then a reading is the one computed before the change.
class TdsReadingUpdates
{
public:
    static constexpr double kTick = 1.0 / 3.0;
    static constexpr int kDisplayed = 4;

    // Whatever the readings show changed at a moment; a record of the new state is complete after
    // acquiring seconds. Returns whether the readings were up to date just before (the caller then
    // keeps the state they were computed from).
    bool recordChanged(double at, double acquiring);
    // One displayed measurement was set up anew; same return as recordChanged.
    bool setupChanged(int slot, double at);

    // A record of the present state is complete.
    bool recordCurrent(double now) const { return now >= m_recordDoneAt; }
    // The displayed measurements show values of the present record.
    bool displayCurrent(double now) const { return now >= tickAfter(m_recordDoneAt); }
    // A displayed measurement shows its present set-up.
    bool setupCurrent(int slot, double now) const;

    // The first update tick after a moment (ticks fall on whole multiples of Tick).
    static double tickAfter(double at);

private:
    double m_recordDoneAt = -1.0;   // power-on: the readings are those of the present state
    std::array<double, kDisplayed> m_setupChangedAt{{-1.0, -1.0, -1.0, -1.0}};
};
