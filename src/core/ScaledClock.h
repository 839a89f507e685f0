#pragma once

#include "core/RealClock.h"

// Simulated time running a number of times faster than real time, still waiting in the event loop,
// so a person can follow a test on the simulated bench and stop it.
class ScaledClock : public Clock
{
public:
    explicit ScaledClock(double factor);
    double now() const override;
    void wait(double seconds) override;
    void sleep(double seconds) override;
    double factor() const { return m_factor; }

private:
    RealClock m_real;
    double m_factor;
};
