#pragma once

class Station;

// Sets the sine source at the oscilloscope input. frequencyMHz > 0 sets it, 0 leaves it, < 0 uses its
// magnitude on the uncompensated (manual) path. amplitude in V pp at the scope, up to 10; above 10 the
// excess is V rms (manual path); 0 keeps the previous one; < 0 its magnitude with an OK-only prompt.
// SetSG(0, 0) forgets the previous amplitude and attenuation.
void SetSG(Station &station, float frequencyMHz, float amplitude);
// SetSG, or with no generator on the bus an instruction to set any source to the amplitude seen on the
// scope.
void SetSGOrPrompt(Station &station, float frequencyMHz, float amplitudeVpp);
void SGOutput(Station &station, bool on);
// Generator and attenuator back to idle (or the operator asked to set 50 kHz, 10 mV pp).
void ResetSG(Station &station);
// Sets the AT 5010 to an attenuation factor; device 0 does nothing.
void SetAttenuator(Station &station, int device, float factor);
