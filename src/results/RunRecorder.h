#pragma once

#include "results/RunRecord.h"

// Keeps the record of the running program: the test frame, the full sequence, the self calibration and
// the procedures report to it as they write their lines.
class RunRecorder
{
public:
    RunRecorder() { start(); }
    // A new run: its id, start time, host and user.
    void start();
    RunRecord &record() { return m_record; }
    const RunRecord &record() const { return m_record; }

    void beginTest(const QString &name);
    // A graded row of the running test; a row outside any test belongs to none and is dropped.
    void addMeasurement(const RecordMeasurement &measurement);
    void endTest(const QString &verdict);
    void selfCalibration(const QString &result, double seconds);
    // A begun full sequence is "Incomplete" until it ends with its own verdict.
    void beginSequence();
    void endSequence(const QString &verdict);
    // The run's end time; the record is complete.
    void finish();


private:
    RecordTest *runningTest();

    RunRecord m_record;
    bool m_testRunning = false;
};
