#pragma once

#include "core/Clock.h"

#include <functional>
#include <map>

// Simulated time that advances at once. Actions can be scheduled at a moment of simulated time; they
// run when a wait passes that moment, as a button pressed by a person during a wait would.
class VirtualClock : public Clock
{
public:
    double now() const override { return m_now; }
    void wait(double seconds) override;
    void sleep(double seconds) override;

    void schedule(double at, std::function<void()> action);
    void advance(double seconds);

private:
    double m_now = 0.0;
    std::multimap<double, std::function<void()>> m_actions;
};
