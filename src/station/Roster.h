#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The test instruments found on the bus, and the values their drivers keep; a handle of 0 means absent.
struct Roster
{
    static constexpr int kCompPoints = 22;
    static constexpr int kCompRows = 2;
    static constexpr int kSkewChannels = 4;

    int16_t AttDevice = 0;
    int16_t CalGenDevice = 0;
    int16_t CalibratorDevice = 0;
    int CalibratorModel = 0;
    QString CalibratorName = QStringLiteral("Calibrator");
    int16_t SGDevice = 0;
    int SGModel = 0;
    QString SGName = QStringLiteral("Signal Generator");
    int16_t RouterDevice1 = 0;
    int16_t RouterDevice2 = 0;

    // Route table: entries "POINT:relay codes;" in file order.
    QString RouterConfig;

    // Generator output (V pp) giving the reference level at the scope: CompTable[point][row], frequency
    // point 0..21, row 0 (row 1 only for the SG 5030 at 5 V pp).
    std::array<std::array<float, kCompRows>, kCompPoints> CompTable{};
    // Signal-path skew between channels: SkewTable[first][second], channels 1..4 (index 0 unused).
    std::array<std::array<float, kSkewChannels + 1>, kSkewChannels + 1> SkewTable{};
    // Name of the skew file in the calibration folder; set by the start-up sequence.
    QString SkewFileName;

    // Last attenuation factor sent and last amplitude set (V pp); 0 = none.
    float PrevAtt = 0.0f;
    float PrevAmp = 0.0f;
};
