#pragma once

class Station;

// Measures the applied signal's frequency (MHz) and peak-to-peak amplitude (V) with the oscilloscope
// and brings them within tolerance (percent), through the signal generator or the operator. The
// scope's measurement and acquisition settings are restored afterwards.
// device < 0: no large-amplitude warning below a 100 % error (its magnitude is the handle).
// frequency or its tolerance 0: not checked; frequency < 0: checked only without a generator.
// tolerance < 0: the operator corrects the signal even with a generator present.
// The same rules hold for the amplitude. Sets TestAborted when the operator cancels.
void VerifySource(Station &station, int device, float frequencyMHz, float frequencyTolerance, float amplitudeVpp,
                  float amplitudeTolerance);
