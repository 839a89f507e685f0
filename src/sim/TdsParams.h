#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The error model of one input channel of the simulated oscilloscope. Nominal values are those of a
// healthy instrument: every verification passes with margin.
struct TdsChannelParams
{
    double gainError = 0.0;          // relative DC gain error (0.002 = +0.2 %)
    double offsetError = 0.0;        // volts added to every reading (offset accuracy)
    double offsetScaleError = 0.0;   // relative error of the offset setting (0.001 = 0.1 % of the offset)
    // -3 dB points in hertz from 5 mV/div up, at 2 mV/div and at 1 mV/div; 0 = the model's nominal
    // (its rating with margin, reduced at the two most sensitive scales as the rating is).
    double bandwidth = 0.0;
    double bandwidth2mV = 0.0;
    double bandwidth1mV = 0.0;
    // When set, one -3 dB point for every scale below lowScaleLimit volts/div, over the two above.
    double bandwidthLowScale = 0.0;
    double lowScaleLimit = 0.01;
    double skew = 0.0;               // seconds this channel's acquisition lags the signal at its input
    double noise = 20e-6;            // volts rms of the acquisition noise, before averaging
};

// Which response the channels' bandwidth roll-off follows.
enum class TdsResponse
{
    SinglePole,
    Gaussian,
};

// Everything a bench profile may choose for the simulated TDS 400-series oscilloscope.
struct TdsParams
{
    // Model text after "TDS ": "410", "420", "460", "410A", "420A", "430A" or "460A".
    QString model = QStringLiteral("420A");
    // Firmware version as the instrument shows it after "FV:v".
    QString firmware = QStringLiteral("1.0e");
    // Older firmware keeps bit 0 set in the status byte while it requests service after an event
    // (a command error then reads 97 or 113 instead of 96 or 112).
    bool olderFirmware = false;

    std::array<TdsChannelParams, 4> channels{};
    TdsResponse response = TdsResponse::Gaussian;

    // Edge trigger: the smallest signal that triggers (divisions peak-to-peak on the trigger source)
    // up to 50 MHz and at the channel's -3 dB point (linear in between), and the hysteresis band of
    // the trigger comparator.
    double triggerSensitivityDiv = 0.2;
    double triggerSensitivityHighDiv = 0.6;
    double triggerHysteresisDiv = 0.05;
    double triggerLevelError = 0.0;        // volts the trigger point sits away from the set level
    double auxSensitivity = 0.25;          // volts peak-to-peak needed on the AUX input
    double auxLevelError = 0.0;            // volts the AUX input's switching point sits off its nominal

    // The long-record option: record lengths of 60,000 and 120,000 points besides the standard ones.
    bool longRecordOption = false;

    // Time base: relative error of the sample clock in parts per million (positive: times read long).
    double timeBaseErrorPpm = 0.0;

    // The PROBE COMP output: a square wave from 0 V up to this amplitude, at this frequency.
    double probeCompAmplitude = 0.5;    // volts
    double probeCompFrequency = 1000.0; // hertz

    // Self calibration: seconds it takes and the result "*CAL?" returns (0 passed).
    double selfCalSeconds = 120.0;
    int selfCalResult = 0;

    // The embedded error log, oldest entry first, and the service password that opens it.
    QStringList errorLog;
    QString servicePassword = QStringLiteral("HEMLOCK");
    // How the log marks its end: an empty entry, or (other firmware) an entry "0".
    bool errorLogEndsWithZero = false;

    // Noise generator seed: the same seed gives the same readings.
    uint32_t noiseSeed = 12345;
};
