#pragma once

class Station;

// Hands an instrument back to its front panel (go to local); a handle of 0 is left alone.
void ReturnToLocal(Station &station, int device);
