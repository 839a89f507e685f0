#pragma once

#include "sim/Signal.h"
#include "sim/SimInstrument.h"

// What the bench needs of any of its signal generators: the output now and the error model that
// the generator's flatness file measures.
class SimSignalGenerator : public SimInstrument
{
public:
    virtual Signal outputSignal() const = 0;

    void setLevelError(double error) { m_levelError = error; }
    void setFlatnessPerGHz(double error) { m_flatnessPerGHz = error; }
    void setFrequencyErrorPpm(double ppm) { m_frequencyErrorPpm = ppm; }
    // A faulty synthesiser that stays at this frequency whatever is set; 0: works normally.
    void setStuckFrequency(double hertz) { m_stuckFrequency = hertz; }

    // Output amplitude over the set amplitude at a frequency: level error and flatness.
    double gainAt(double hertz) const { return (1.0 + m_levelError) * (1.0 + m_flatnessPerGHz * hertz / 1e9); }
    // The frequency the output really has when the given one is set.
    double trueFrequency(double hertz) const
    {
        return m_stuckFrequency > 0 ? m_stuckFrequency : hertz * (1.0 + m_frequencyErrorPpm * 1e-6);
    }

protected:
    using SimInstrument::SimInstrument;

private:
    double m_levelError = 0.0;
    double m_flatnessPerGHz = 0.0;
    double m_frequencyErrorPpm = 0.0;
    double m_stuckFrequency = 0.0;
};
