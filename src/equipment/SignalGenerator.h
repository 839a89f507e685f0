#pragma once

#include <QString>

class Station;

// Sets the sine source at the oscilloscope input. frequencyMHz > 0 sets it, 0 leaves it, < 0 uses its
// magnitude on the uncompensated (manual) path. amplitude in V pp at the scope, up to 10; above 10 the
// excess is V rms (manual path); 0 keeps the previous one; < 0 its magnitude with an OK-only prompt.
// SetSG(0, 0) forgets the previous amplitude and attenuation.
// Returns empty when the setting was made (or asked of the operator). In automatic mode a setting the
// generator on the bench cannot give sends nothing and returns why ("R&S SME03 cannot deliver 5 V pp"):
// the caller marks its row unverified and goes on.
QString SetSG(Station &station, float frequencyMHz, float amplitude);
// SetSG, or with no generator on the bus an instruction to set any source to the amplitude seen on the
// scope. Returns what SetSG returns.
QString SetSGOrPrompt(Station &station, float frequencyMHz, float amplitudeVpp);
// The largest output (V pp) a generator model can give; 0 for a model the driver does not know.
float SGMaxOutput(int sgModel);
void SGOutput(Station &station, bool on);
// Generator and attenuator back to idle (or the operator asked to set 50 kHz, 10 mV pp).
void ResetSG(Station &station);
// Sets the AT 5010 to an attenuation factor; device 0 does nothing.
void SetAttenuator(Station &station, int device, float factor);
