#pragma once

#include <QString>

#include <cstdint>

// The test instruments found on the bus; a handle of 0 means absent.
struct Roster
{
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
};
