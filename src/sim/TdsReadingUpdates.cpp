#include "sim/TdsReadingUpdates.h"

#include <cmath>

bool TdsReadingUpdates::recordChanged(double at, double acquiring)
{
    const bool wasCurrent = recordCurrent(at);
    m_recordDoneAt = at + acquiring;
    return wasCurrent;
}

bool TdsReadingUpdates::setupChanged(int slot, double at)
{
    const bool wasCurrent = setupCurrent(slot, at);
    m_setupChangedAt[static_cast<size_t>(slot)] = at;
    return wasCurrent;
}

bool TdsReadingUpdates::setupCurrent(int slot, double now) const
{
    const double changedAt = m_setupChangedAt[static_cast<size_t>(slot)];
    return changedAt < 0 || now >= tickAfter(changedAt);
}

double TdsReadingUpdates::tickAfter(double at)
{
    // A tiny allowance keeps a moment that is a tick in decimal from landing just before it.
    return (std::floor(at / kTick + 1e-9) + 1.0) * kTick;
}
