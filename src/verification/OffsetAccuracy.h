#pragma once

class Station;

// Offset accuracy: a DC level from the calibrator against the channel offset, three scales a channel.
void Offset(Station &station);
