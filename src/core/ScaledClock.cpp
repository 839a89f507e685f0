#include "core/ScaledClock.h"

ScaledClock::ScaledClock(double factor)
    : m_factor(factor > 0 ? factor : 1.0)
{
}

double ScaledClock::now() const
{
    return m_real.now() * m_factor;
}

void ScaledClock::wait(double seconds)
{
    m_real.wait(seconds / m_factor);
}

void ScaledClock::sleep(double seconds)
{
    m_real.sleep(seconds / m_factor);
}
