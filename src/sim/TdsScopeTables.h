#pragma once

#include "sim/TdsWaveform.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>

// The tables of the simulated TDS 400-series oscilloscope that its command, reply and measurement
// code share: what the models differ in, the analog limits, and the keywords of the arguments.
namespace TdsTables {

// What the model differs in: channels, rated bandwidth (MHz) with its reduction at 2 mV/div and at
// 1 mV/div, and the highest frequency the edge trigger is rated for (MHz).
struct ModelInfo
{
    const char *model;
    int channels;
    double bandwidth;
    double reduction2mV;
    double reduction1mV;
    double triggerFull;
};

inline constexpr ModelInfo kModels[] = {
    {"410", 2, 150, 40, 60, 350},   {"420", 4, 150, 40, 60, 350},   {"460", 4, 350, 100, 250, 500},
    {"410A", 2, 200, 50, 100, 350}, {"420A", 4, 200, 50, 100, 350}, {"430A", 4, 400, 150, 300, 500},
    {"460A", 4, 400, 150, 300, 500},
};

// A healthy instrument's -3 dB point lies this far above its rating.
inline constexpr double kBandwidthMargin = 1.25;
inline constexpr double kBandwidthLimit = 20e6;       // BANdwidth TWEnty
inline constexpr double kHfRejectCorner = 30e3;
inline constexpr double kLfRejectCorner = 80e3;
inline constexpr double kAuxThreshold = 1.5;          // the AUX trigger input switches at TTL level

// The time bases step 1-2-5 from 1 ns to 20 s a division; the delay time reaches 20 s.
inline constexpr double kFastestSweep = 1e-9;
inline constexpr double kSlowestSweep = 20.0;
inline constexpr double kLongestDelay = 20.0;
inline constexpr double kSweepMantissas[] = {1, 2, 5, 10};
// Record lengths in points; the long-record option adds the last two.
inline constexpr int kRecordLengths[] = {500, 1000, 2500, 5000, 15000, 30000};
inline constexpr int kLongRecordLengths[] = {60000, 120000};

inline const QList<QByteArray> kMeasurementTypes = {
    "AMPlitude", "AREa", "BURst", "CARea", "CMEan", "CRMs", "DELay", "FALL", "FREQuency", "HIGH",
    "LOW", "MAXimum", "MEAN", "MINImum", "NDUty", "NOVershoot", "NWIdth", "PDUty", "POVershoot",
    "PWIdth", "PERIod", "PK2pk", "RISe", "RMS",
};
inline const QList<QByteArray> kAcqModes = {"SAMple", "PEAKdetect", "HIRes", "AVErage", "ENVelope"};
inline const QList<QByteArray> kCouplings = {"AC", "DC", "GND"};
inline const QList<QByteArray> kTriggerCouplings = {"AC", "DC", "HFRej", "LFRej", "NOISErej"};
inline const QList<QByteArray> kCursorFunctions = {"OFF", "HBArs", "VBArs", "PAIred"};
inline const QList<QByteArray> kGraticules = {"CROSSHair", "FRAme", "FULl", "GRId"};
inline const QList<QByteArray> kTriggerBars = {"OFF", "SHORt", "LONG"};
inline const QList<QByteArray> kSlopes = {"RISe", "FALL"};
inline const QList<QByteArray> kDirections = {"FORWards", "BACKWards"};
inline const QList<QByteArray> kCursorSelect = {"CURSOR1", "CURSOR2"};

inline const ModelInfo &modelInfo(const QString &model)
{
    for (const ModelInfo &info : kModels) {
        if (model == QLatin1String(info.model))
            return info;
    }
    return kModels[4];
}

// The sweep step nearest a setting (on the knob's logarithmic scale), within the range.
inline double sweepStep(double seconds)
{
    const double x = std::clamp(seconds, kFastestSweep, kSlowestSweep);
    const int decade = static_cast<int>(std::floor(std::log10(x)));
    double best = kFastestSweep;
    for (double mantissa : kSweepMantissas) {
        // Whole numbers divided by an exact power of ten round as the decimal setting does.
        const double step = decade < 0 ? mantissa / std::pow(10.0, -decade) : mantissa * std::pow(10.0, decade);
        if (std::abs(std::log(x / step)) < std::abs(std::log(x / best)))
            best = step;
    }
    return std::clamp(best, kFastestSweep, kSlowestSweep);
}

inline QByteArray unitOf(TdsWaveform::Measurement type)
{
    switch (type) {
    case TdsWaveform::Area:
    case TdsWaveform::CycleArea: return "\"Vs\"";
    case TdsWaveform::Burst:
    case TdsWaveform::Delay:
    case TdsWaveform::Fall:
    case TdsWaveform::NegativeWidth:
    case TdsWaveform::PositiveWidth:
    case TdsWaveform::Period:
    case TdsWaveform::Rise: return "\"s\"";
    case TdsWaveform::Frequency: return "\"Hz\"";
    case TdsWaveform::NegativeDuty:
    case TdsWaveform::PositiveDuty:
    case TdsWaveform::NegativeOvershoot:
    case TdsWaveform::PositiveOvershoot: return "\"%\"";
    default: break;
    }
    return "\"V\"";
}

inline bool isVoltage(TdsWaveform::Measurement type)
{
    return unitOf(type) == "\"V\"";
}

} // namespace TdsTables
