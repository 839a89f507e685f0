/*
 * Builds a passed run's record in memory, so that storing and reading can be measured without
 * running a sequence. The serial and run number come from the caller; apart from the fresh run id,
 * the same arguments give the same contents.
 */
#pragma once

#include "station/RunRecord.h"

#include <QUuid>

// A full sequence as the record keeps it: nine tests of 20 graded rows, a bench of seven instruments.
inline RunRecord SyntheticFullSequence(const QString &serial, int run)
{
    RunRecord r;
    // A new id on each call, so two records made with the same serial and run still differ.
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.programName = QStringLiteral("Osvanti PV");
    r.programVersion = QStringLiteral("2.0.4");
    r.host = QStringLiteral("bench7");
    // Run 0 starts on 1 January 2000 and each later run one day after the one before, which gives
    // a serial's runs distinct, ordered start times.
    r.start = QDateTime(QDate(2000, 1, 1), QTime(9, 0), Qt::UTC).addDays(run);
    r.end = r.start.addSecs(1800);
    r.operatorName = QStringLiteral("Ann");
    r.serial = serial;
    r.scopeSerial = serial;
    r.scopeModel = QStringLiteral("TDS 420A");
    r.scopeFirmware = QStringLiteral("1.1e");
    r.scopeAddress = 1;
    r.scopeIdentification = QStringLiteral("TEK/TDS 420A,CF:91.1CT,FV:v1.1e");
    // Six entries at addresses 10 to 15; the scope, described above, makes the seventh instrument.
    for (int i = 0; i < 6; ++i)
        r.instruments.append({QStringLiteral("instrument"), 10 + i, QStringLiteral("ID TEK/SI5020,V81.1,F1.0"),
                              QStringLiteral("Tektronix SI 5020")});
    r.compensationFiles = {{QStringLiteral("SI5020.cfg"), r.start}, {QStringLiteral("SysSkew.dat"), r.start}};
    r.selfCalibrationRan = true;
    r.selfCalibrationResult = QStringLiteral("Self Calibration has been succesfully performed.");
    r.selfCalibrationPassed = true;
    for (int t = 1; t <= 9; ++t) {
        RecordTest test;
        test.name = QStringLiteral("Test %1").arg(t);
        test.verdict = TestVerdict::Pass;
        for (int row = 0; row < 20; ++row) {
            RecordMeasurement m;
            // Row 5 becomes CH2 at 6 mV/div: the channel repeats every four rows while the scale
            // keeps rising.
            m.labels = {QStringLiteral("CH%1").arg(row % 4 + 1), QStringLiteral("%1 mV/div").arg(row + 1)};
            m.low = 0.99;
            m.high = 1.01;
            // The remainder is at most 899, so the value peaks at 1.00899 and stays within the
            // limits, matching the Pass verdict for any run from 0 up.
            m.measured = 1.0 + 0.00001 * ((run + row) % 900);
            m.unit = QStringLiteral("V");
            m.verdict = RowVerdict::Pass;
            test.measurements.append(m);
        }
        r.tests.append(test);
    }
    r.sequenceVerdict = RunState::Passed;
    return r;
}
