#pragma once

#include <QString>

#include <cstdint>

// The identity of the oscilloscope under test.
struct ScopeState
{
    int16_t ScopeDevice = 0;
    QString ScopeModel;     // such as "TDS 420A"
    int ScopeType = 0;      // model code; 5 and above are the "A" models
    QString ScopeFirmware;
    QString LogFolder;
};
