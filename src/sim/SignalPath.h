#pragma once

#include "sim/Signal.h"

// Tells the oscilloscope model what reaches each of its inputs: the bench wires sources to inputs
// through the scanners' relays or by the simulated technician's hand.
class SignalPath
{
public:
    virtual ~SignalPath() = default;
    virtual Signal signalAt(ScopeInput input) const = 0;
    // The last moment, up to now, at which a source or relay took up its setting by itself (one that
    // settles some time after it was set); changes made by command or by hand are seen at once.
    virtual double lastSettledAt(double /*now*/) const { return 0.0; }
};
