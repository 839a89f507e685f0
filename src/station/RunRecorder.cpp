#include "station/RunRecorder.h"

#include <QSysInfo>
#include <QUuid>

namespace {

QDateTime now()
{
    // Whole milliseconds in UTC: what the record's text form keeps, so a record read back is equal.
    const QDateTime t = QDateTime::currentDateTimeUtc();
    return QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch(), Qt::UTC);
}

QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
}

} // namespace

void RunRecorder::start()
{
    m_record = RunRecord();
    m_record.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_record.start = now();
    m_record.host = QSysInfo::machineHostName();
    m_record.user = userName();
    m_testRunning = false;
    m_kept = false;
    m_phase.clear();
    publish();
}

void RunRecorder::reopenIfKept()
{
    if (!m_kept)
        return;
    RunRecord next = m_record;
    next.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    next.start = now();
    next.end = QDateTime();
    // The mode is noted again at the run's first test: automatic mode may have been turned off since.
    next.mode.clear();
    next.tests.clear();
    next.selfCalibrationRan = false;
    next.selfCalibrationResult.clear();
    next.selfCalibrationPassed = false;
    next.selfCalibrationSeconds = 0;
    next.sequenceVerdict = RunState::None;
    m_record = next;
    m_testRunning = false;
    m_kept = false;
    publish();
}

void RunRecorder::markKept()
{
    m_kept = true;
    publish();
}

RecordTest *RunRecorder::runningTest()
{
    return m_testRunning && !m_record.tests.isEmpty() ? &m_record.tests.last() : nullptr;
}

void RunRecorder::beginTest(const QString &name)
{
    // A test that begins again (its second part) stays one test.
    if (RecordTest *test = runningTest(); test && test->name == name)
        return;
    reopenIfKept();
    RecordTest test;
    test.name = name;
    test.phase = m_phase;
    test.start = now();
    m_record.tests.append(test);
    m_testRunning = true;
    publish();
}

void RunRecorder::addMeasurement(const RecordMeasurement &measurement)
{
    if (RecordTest *test = runningTest())
        test->measurements.append(measurement);
    publish();
}

void RunRecorder::endTest(TestVerdict verdict)
{
    RecordTest *test = runningTest();
    if (!test)
        return;
    test->end = now();
    test->verdict = verdict;
    m_testRunning = false;
    publish();
}

void RunRecorder::selfCalibration(const QString &result, double seconds, bool passed)
{
    reopenIfKept();
    m_record.selfCalibrationRan = true;
    m_record.selfCalibrationResult = result;
    m_record.selfCalibrationPassed = passed;
    m_record.selfCalibrationSeconds = seconds;
    publish();
}

void RunRecorder::beginSequence()
{
    reopenIfKept();
    m_record.sequenceVerdict = RunState::Incomplete;
    publish();
}

void RunRecorder::endSequence(RunState verdict)
{
    m_record.sequenceVerdict = verdict;
    publish();
}

void RunRecorder::finish()
{
    if (RecordTest *test = runningTest()) {
        // The program ended inside a test: the operator's end of the program stopped it.
        test->end = now();
        test->verdict = TestVerdict::Stopped;
        m_testRunning = false;
    }
    m_record.end = now();
    publish();
}

void RunRecorder::publish()
{
    std::lock_guard lock(m_publishedMutex);
    m_published = m_record;
    m_publishedTestRunning = m_testRunning;
    m_publishedKept = m_kept;
}

RunRecord RunRecorder::snapshot(bool *kept) const
{
    RunRecord record;
    bool testRunning = false;
    {
        std::lock_guard lock(m_publishedMutex);
        record = m_published;
        testRunning = m_publishedTestRunning;
        if (kept)
            *kept = m_publishedKept;
    }
    const QDateTime end = now();
    if (testRunning && !record.tests.isEmpty()) {
        record.tests.last().end = end;
        record.tests.last().verdict = TestVerdict::Stopped;
    }
    record.end = end;
    return record;
}
