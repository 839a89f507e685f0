#pragma once

#include "station/RunRecord.h"

#include <mutex>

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
    void selfCalibration(const QString &result, double seconds, bool passed);
    // A begun full sequence is "Incomplete" until it ends with its own verdict.
    void beginSequence();
    void endSequence(const QString &verdict);
    // The run's end time; the record is complete.
    void finish();
    // A certificate was issued of the record as it stands: what the program verifies next goes into a
    // record of its own (a new run id, the same bench, scope and details), so a certified record never grows.
    void certified() { m_certified = true; }

    // The record as it stood at its last row, test or verdict, for another thread (the program's end on a
    // signal when this one does not answer). A test still running in it is marked STOPPED.
    RunRecord snapshot() const;

private:
    RecordTest *runningTest();
    // After a certificate, the first new result starts the next record.
    void startAfterCertificate();
    // Keeps the record as it stands for snapshot(): a copy that shares its data, so it is cheap.
    void publish();

    RunRecord m_record;
    bool m_testRunning = false;
    bool m_certified = false;
    mutable std::mutex m_publishedMutex;
    RunRecord m_published;
    bool m_publishedTestRunning = false;
};
