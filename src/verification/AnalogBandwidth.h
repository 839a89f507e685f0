#pragma once

#include "verification/ProcedureSteps.h"

#include <QString>

class Station;

// Analog bandwidth: a sine at 50 kHz and at the rated bandwidth, ten scales a channel; the row passes
// when the high-frequency amplitude keeps 70 % of the reference.
void BandWidth(Station &station);

// An averaged amplitude reading; not valid when the oscilloscope gave no amplitude within the bound.
struct BandwidthReading
{
    float value = 0;
    bool valid = false;
};

// One result row of channel n at a scale (V/div) and test frequency (MHz). A reading that is not valid,
// or zero or less, leaves the dB figure blank and fails the row.
ResultRow BandwidthRow(int n, float scale, const BandwidthReading &reference, const BandwidthReading &measured,
                       float frequencyMHz);
// The row of a scale the generator could not drive: the readings blank, " ????" and the reason.
ResultRow BandwidthLimitRow(int n, float scale, float frequencyMHz, const QString &reason);
