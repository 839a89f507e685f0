#pragma once

#include "bus/GpibConstants.h"

// A served bench's client gives its time-out in milliseconds; the simulated bus takes a time-out code:
// the longest code that does not outlast it (at least the shortest), so a client never waits longer
// than it asked.
inline int ServedTimeoutCode(double milliseconds)
{
    int chosen = 1;
    for (int code = 1; code <= Gpib::MaxTimeoutCode; ++code)
        if (Gpib::timeoutSeconds(code) * 1000.0 <= milliseconds)
            chosen = code;
    return chosen;
}
