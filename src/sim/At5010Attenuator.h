#pragma once

#include "sim/SimInstrument.h"

// Tektronix AT 5010 programmable attenuator (TM 5000). Sits between the signal generator and the
// router; divides the signal by the factor set with "ATT".
class At5010Attenuator : public SimInstrument
{
public:
    At5010Attenuator();

    double factor() const { return m_factor; }
    // Output over input, with the instrument's own accuracy error.
    double gain() const { return 1.0 / (m_factor * (1.0 + m_accuracyError)); }
    double accuracyError() const { return m_accuracyError; }
    // Relative error of every attenuation factor (0.001 = the signal is 0.1 % too small).
    void setAccuracyError(double error) { m_accuracyError = error; }

    static constexpr double kMinFactor = 1.0;
    static constexpr double kMaxFactor = 1000.0;

protected:
    void handleCommand(const QByteArray &command) override;

private:
    QByteArray settings() const;

    double m_factor = 1.0;
    double m_accuracyError = 0.0;
};
