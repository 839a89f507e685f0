#pragma once

#include "sim/Signal.h"

// Tells the oscilloscope model what reaches each of its inputs: the bench wires sources to inputs
// through the scanners' relays or by the simulated technician's hand.
class SignalPath
{
public:
    virtual ~SignalPath() = default;
    virtual Signal signalAt(ScopeInput input) const = 0;
};
