#pragma once

#include "sim/Signal.h"
#include "sim/SimInstrument.h"

// Fluke 5100B calibrator. Its language is a string of codes: "CC" clears, a number with a function
// letter sets the value (V volts, A amperes, Z ohms), a number with H the frequency, X0/X1 and R0/R1
// the sensing, "N" puts the setting on the output (operate) and "S" returns to standby; commas are
// separators ("CC+5V,N"). It has no identification query: asked "ID?" it answers "0.".
class Fluke5100Calibrator : public SimInstrument
{
public:
    enum class Function
    {
        Volts,
        Amperes,
        Ohms,
    };

    struct Setting
    {
        double value = 0.0;
        double frequency = 0.0;
        Function function = Function::Volts;
    };

    Fluke5100Calibrator();

    bool operating() const { return m_operating; }
    Setting output() const { return m_output; }
    // What the output terminals give now: a DC level (or a sine for AC volts) once settled, nothing in standby.
    Signal outputSignal() const;

    void setGainError(double error) { m_gainError = error; }
    void setOffsetError(double volts) { m_offsetError = volts; }
    void setSettlingTime(double seconds) { m_settlingTime = seconds; }
    // When the output takes up (or took up) its last setting.
    double settledAt() const { return m_changedAt + m_settlingTime; }

protected:
    void handleMessage(const QByteArray &text) override;

private:
    bool withinRange(const Setting &s) const;
    Signal signalOf(const Setting &s) const;

    Setting m_pending;
    Setting m_output;
    Setting m_previous;
    bool m_operating = false;
    bool m_previousOperating = false;
    double m_changedAt = -1e9;
    double m_gainError = 0.0;
    double m_offsetError = 0.0;
    double m_settlingTime = 0.5;
};
