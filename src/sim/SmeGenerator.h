#pragma once

#include "sim/SimSignalGenerator.h"

// Rohde & Schwarz SME02/SME03/SME06 signal generator: IEEE 488.2 and SCPI (short or long node forms,
// optional nodes, unit suffixes). The level is held in dBm; "V" means volts rms into 50 ohms.
class SmeGenerator : public SimSignalGenerator
{
public:
    // modelSuffix: "02", "03" or "06".
    explicit SmeGenerator(QByteArray modelSuffix = "03");

    double frequency() const { return m_frequency; }
    double levelDbm() const { return m_levelDbm; }
    double levelVoltsRms() const;
    bool outputOn() const { return m_outputOn; }
    double maxFrequency() const { return m_maxFrequency; }

    // The RF output: a sine whose peak-to-peak amplitude carries the level error and the flatness.
    Signal outputSignal() const override;

    static constexpr double kMinFrequency = 5e3;
    static constexpr double kMinLevelDbm = -144.0;
    static constexpr double kMaxLevelDbm = 16.0;

protected:
    void handleCommand(const QByteArray &command) override;

private:
    enum class PowerUnit
    {
        Dbm,
        Volts,
        DbMicroVolts,
    };

    void reset();
    void setFrequency(const QByteArray &command, const QByteArray &argument);
    void setLevel(const QByteArray &command, const QByteArray &argument);
    QByteArray levelText() const;

    QByteArray m_modelSuffix;
    double m_maxFrequency = 3e9;
    double m_frequency = 100e6;
    double m_levelDbm = -30.0;
    bool m_outputOn = false;
    PowerUnit m_powerUnit = PowerUnit::Dbm;
};
