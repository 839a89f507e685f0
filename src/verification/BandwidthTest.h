#pragma once

class Station;

// Analog bandwidth: a sine at 50 kHz and at the rated bandwidth, ten scales a channel; the row passes
// when the high-frequency amplitude keeps 70 % of the reference.
void BandWidth(Station &station);
