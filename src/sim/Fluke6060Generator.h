#pragma once

#include "sim/SimSignalGenerator.h"

// Fluke 6060B / 6061A / 6062A synthesized signal generator. Two-letter codes with their value and
// unit ("AP .5V", "FR 5E+07HZ", "RO1"), a code with "?" asks for its value; ";" separates. "ID?"
// answers the model ("6060B"); a doubled query mark ("ID??") asks the same.
class Fluke6060Generator : public SimSignalGenerator
{
public:
    // model: "6060B", "6061A" or "6062A".
    explicit Fluke6060Generator(QByteArray model = "6060B");

    double frequency() const { return m_frequency; }
    double amplitudeRms() const { return m_amplitudeRms; }
    bool outputOn() const { return m_outputOn; }

    Signal outputSignal() const override;

    static constexpr double kMinRms = 1e-7;
    static constexpr double kMaxRms = 1.0;

protected:
    void handleCommand(const QByteArray &command) override;

private:
    void reset();

    QByteArray m_model;
    double m_minFrequency = 10e3;
    double m_maxFrequency = 1050e6;
    double m_frequency = 100e6;
    double m_amplitudeRms = 0.01;
    bool m_outputOn = false;
};
