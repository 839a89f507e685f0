#pragma once

class Station;

// Edge trigger sensitivity and AUX: a small sine on CH1 must trigger the main and the delayed trigger
// system on both slopes, at 50 MHz and at the full trigger frequency; a large one must trigger through
// the rear-panel AUX input.
void TrigSensitivity(Station &station);

// The centre between the two outermost trigger levels (mV), rounded to the nearest integer with halves
// to the even one.
int MidLevel(int negLevel, int posLevel);
