#pragma once

class Station;

// DC voltage measurement accuracy: the difference of the readings at +0.35 V and -0.35 V, each channel.
void Gain(Station &station);
