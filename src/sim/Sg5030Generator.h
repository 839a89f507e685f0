#pragma once

#include "sim/SimSignalGenerator.h"

// Tektronix SG 5030 programmable leveled sine-wave generator (TM 5000): "AMPL" in volts
// peak-to-peak into 50 ohms, "FRE" in hertz, "OUT ON|OFF", and "REFREQ ON" for the 50 kHz reference.
class Sg5030Generator : public SimSignalGenerator
{
public:
    Sg5030Generator();

    double frequency() const { return m_frequency; }
    double amplitude() const { return m_amplitude; }
    bool outputOn() const { return m_outputOn; }
    bool referenceFrequency() const { return m_reference; }

    Signal outputSignal() const override;

    static constexpr double kMinAmplitude = 0.004;
    static constexpr double kMaxAmplitude = 5.5;
    static constexpr double kMinFrequency = 1e3;
    static constexpr double kMaxFrequency = 550e6;
    static constexpr double kReferenceHertz = 50e3;

protected:
    void handleCommand(const QByteArray &command) override;

private:
    void initialise();
    QByteArray settings() const;

    double m_frequency = 50e3;
    double m_amplitude = 0.01;
    bool m_outputOn = false;
    bool m_reference = false;
};
