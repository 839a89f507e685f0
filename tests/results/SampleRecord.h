/*
 * Builds run records in memory for tests that need a filled one, without a bench or a run.
 * sampleRecord puts one together from sampleRow and sampleTime, and assessedRecord takes that
 * result and adds what an uncertainty assessment leaves. The second step reaches tests and rows by
 * index, so their order in the first is part of the contract. Apart from the run id, the values
 * are constants or follow from the arguments.
 */
#pragma once

#include "results/Uncertainty.h"
#include "station/RunRecord.h"

#include <QUuid>

// A record as a short run leaves it: two tests, one failing row, a bench of two instruments.
inline RecordMeasurement sampleRow(const QString &channel, double low, double high, double measured, const QString &verdict)
{
    RecordMeasurement m;
    m.labels = {channel, QStringLiteral("1 mV/div")};
    m.kind = LimitKind::TwoSided;
    m.low = low;
    m.high = high;
    // The nominal is the middle of the limits: 0.99 and 1.01 give 1.0.
    m.nominal = (low + high) / 2;
    m.measured = measured;
    m.unit = QStringLiteral("V");
    m.verdict = RowVerdictNamed(verdict);
    m.line = QStringLiteral(" %1   %2 %3").arg(channel).arg(measured).arg(verdict);
    return m;
}

// Seconds count from one fixed UTC moment and may be negative: -86400 is the same time a day
// earlier.
inline QDateTime sampleTime(int seconds)
{
    return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC).addSecs(seconds);
}

inline RunRecord sampleRecord(const QString &serial = QStringLiteral("B010203"))
{
    RunRecord r;
    // Two calls give two run ids even for one serial, so a test that needs the same run twice must
    // copy the record.
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.programName = QStringLiteral("Osvanti PV");
    r.programVersion = QStringLiteral("2.0.4");
    r.programBuild = QStringLiteral("2025-02-23 - v2.04");
    r.host = QStringLiteral("bench7");
    r.user = QStringLiteral("ann");
    r.start = sampleTime(0);
    r.end = sampleTime(600);
    r.bench = QStringLiteral("sim:auto");
    r.mode = QStringLiteral("automatic");
    r.operatorName = QStringLiteral("Ann");
    r.serial = serial;
    r.comments = QStringLiteral("after repair");
    r.log = QStringLiteral("SEQ");
    r.scopeModel = QStringLiteral("TDS 420A");
    r.scopeFirmware = QStringLiteral("1.1e");
    r.scopeSerial = serial;
    r.scopeAddress = 1;
    r.scopeIdentification = QStringLiteral("TEK/TDS 420A,CF:91.1CT,FV:v1.1e");
    r.instruments = {{QStringLiteral("calibrator"), 4, QStringLiteral("0.!"), QStringLiteral("Fluke 5100A/B")}};
    r.compensationFiles = {{QStringLiteral("SysSkew.dat"), sampleTime(-86400)}};
    r.selfCalibrationRan = true;
    r.selfCalibrationResult = QStringLiteral("Self Calibration has been succesfully performed.");
    r.selfCalibrationPassed = true;
    r.selfCalibrationSeconds = 182.5;

    RecordTest offset;
    offset.name = QStringLiteral("Offset Accuracy");
    offset.start = sampleTime(200);
    offset.end = sampleTime(260);
    offset.verdict = TestVerdict::Fail;
    offset.measurements = {sampleRow(QStringLiteral("CH1"), 0.99, 1.01, 1.0, QStringLiteral("PASS")),
                           sampleRow(QStringLiteral("CH2"), 0.99, 1.01, 1.02, QStringLiteral("FAIL"))};
    // The 0 is a placeholder, taken out again below: this row stands for a channel with no
    // reading, no verdict and a lower limit alone.
    RecordMeasurement unread = sampleRow(QStringLiteral("CH3"), 0.99, 1.01, 0, QString());
    unread.measured.reset();
    unread.high.reset();
    unread.kind = LimitKind::AtLeast;
    unread.nominal.reset();
    offset.measurements.append(unread);
    RecordTest gain;
    gain.name = QStringLiteral("DC Voltage Measurement Accuracy");
    gain.start = sampleTime(300);
    gain.end = sampleTime(320);
    gain.verdict = TestVerdict::Stopped;
    // assessedRecord relies on this order: offset at index 0 with its rows, gain at index 1 with
    // none.
    r.tests = {offset, gain};
    r.sequenceVerdict = RunState::Failed;
    return r;
}

// The same record as a lab with a register of accuracies and guarded acceptance leaves it: a standard
// with its accuracy, a row with its reference, budget, U, TUR and conformity, the tests' phases.
inline RunRecord assessedRecord(const QString &serial = QStringLiteral("B010203"))
{
    RunRecord r = sampleRecord(serial);
    r.decisionRule = DecisionRule::GuardedAcceptance;
    RecordStandard calibrator;
    calibrator.role = QStringLiteral("calibrator");
    calibrator.makeModel = QStringLiteral("Fluke 5100A/B");
    calibrator.serial = QStringLiteral("4711");
    calibrator.registered = true;
    calibrator.accuracy.dcPercent = 0.02;
    calibrator.accuracy.dcFloor = 1e-5;
    r.standards = {calibrator};
    // A reference into the record, so the writes below land in r itself.
    RecordMeasurement &row = r.tests[0].measurements[0];
    row.reference = {QStringLiteral("calibrator"), StandardFunction::DcVoltage, {1.0}, 1e-4, 1, {0.9999, 1.0001}};
    // 0.02 % of 1 V plus 10 uV is 210 uV, over sqrt 3 gives 121.2 uV; a 100 uV step over sqrt 12
    // gives 28.87 uV.
    row.budget = {{QStringLiteral("calibrator DC voltage at 1 V"), QStringLiteral("rectangular"), 1.212e-4},
                  {QStringLiteral("scope resolution"), QStringLiteral("rectangular"), 2.887e-5}};
    // Twice the root sum of squares, 2 x 124.6 uV = 249.2 uV, rounded up. The ratio below is the
    // 0.02 V between the limits over 2 x 250 uV = 40.
    row.uncertainty = 2.5e-4;
    row.tur = 40.0;
    CoverBudget(row);
    // The risk is worked out from the row as it stands, so the limits, reading, U and coverage
    // have to be in place first.
    row.risk = RiskOutside(row);
    row.conforms = true;
    r.tests[0].measurements[1].conforms = false;
    r.tests[0].measurements[1].noUncertainty = QStringLiteral("the register holds no DC voltage accuracy");
    r.tests[0].phase = QStringLiteral("as found");
    r.tests[1].phase = QStringLiteral("as left");
    return r;
}
