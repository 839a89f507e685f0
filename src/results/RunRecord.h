#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The record of one program run: what ran, on which instruments, and every graded row with its numbers.
// It is filled beside the display as the run goes, never read back from the display text.

// One graded row.
struct RecordMeasurement
{
    QStringList labels;              // the row's own labels: channel, setting, slope...
    std::optional<double> low;       // none for a limit on the other side only
    std::optional<double> high;
    std::optional<double> measured;  // none when the row has no reading
    QString unit;
    QString verdict;                 // "PASS", "FAIL" or "" for a row without a verdict
    QString line;                    // the display line as written

    // Percent of the tolerance used; for a one-sided limit, the distance to it in percent of the limit
    // (positive on the passing side). None without a reading or a limit to measure against.
    std::optional<double> margin() const;
};

struct RecordTest
{
    QString name;
    QDateTime start;
    QDateTime end;
    QString verdict;   // "PASS", "FAIL", "STOPPED", or "" (no verdict); empty while running
    QList<RecordMeasurement> measurements;
};

// An instrument found at start-up.
struct RecordInstrument
{
    QString role;   // "scope", "attenuator", "generator", "calibration generator", "calibrator", "signal router"
    int address = 0;
    QString identification;
};

struct RecordFile
{
    QString name;
    QDateTime modified;
};

struct RunRecord
{
    static constexpr int Schema = 1;

    QString runId;   // made when the run starts; the key that keeps a record from being stored twice

    QString programName;
    QString programVersion;
    QString programBuild;
    QString host;
    QString user;

    QDateTime start;
    QDateTime end;
    QString bench;   // "sim:auto", "gpib:libgpib.so.0", "prologix:HOST"
    QString mode;    // "automatic" or "manual"
    QString operatorName;
    QString serial;
    QString comments;
    QString log;

    QString scopeModel;
    QString scopeFirmware;
    QString scopeSerial;
    int scopeAddress = 0;
    QString scopeIdentification;

    QList<RecordInstrument> instruments;   // the bench, scope first
    QList<RecordFile> compensationFiles;

    bool selfCalibrationRan = false;
    QString selfCalibrationResult;
    double selfCalibrationSeconds = 0;

    QList<RecordTest> tests;
    QString sequenceVerdict;   // "Passed", "Failed", "Incomplete", or "" when no full sequence ran

    // A verification command ran (a test, the full sequence or the self calibration).
    bool verified() const { return !tests.isEmpty() || selfCalibrationRan || !sequenceVerdict.isEmpty(); }
};
