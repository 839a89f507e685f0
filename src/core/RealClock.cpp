#include "core/RealClock.h"

#include "core/DoEvents.h"

#include <QThread>

RealClock::RealClock()
{
    m_timer.start();
}

double RealClock::now() const
{
    return static_cast<double>(m_timer.nsecsElapsed()) / 1e9;
}

void RealClock::wait(double seconds)
{
    const double end = now() + seconds;
    // The event loop may return early (a nested dialog closing, a quit); go on until the time is up.
    for (double left = seconds; left > 0; left = end - now())
        WaitForEvents(left);
}

void RealClock::sleep(double seconds)
{
    if (seconds > 0)
        QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}
