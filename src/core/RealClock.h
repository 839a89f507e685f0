#pragma once

#include "core/Clock.h"

#include <QElapsedTimer>

// Wall time on the monotonic clock; wait() runs a nested event loop with a timer.
class RealClock : public Clock
{
public:
    RealClock();
    double now() const override;
    void wait(double seconds) override;
    void sleep(double seconds) override;

private:
    QElapsedTimer m_timer;
};
