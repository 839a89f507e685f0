#include "station/RunRecorder.h"

#include <QSysInfo>
#include <QUuid>

#include <chrono>

namespace {

QDateTime systemTime()
{
    return QDateTime::currentDateTimeUtc();
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
}

QString newRunId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

RunRecorder::RunRecorder()
    : m_wall(systemTime)
    , m_monotonic(steadySeconds)
{
    start();
}

RunRecorder::~RunRecorder() = default;

void RunRecorder::setClocks(WallClock wall, MonotonicClock monotonic)
{
    m_wall = std::move(wall);
    m_monotonic = std::move(monotonic);
}

void RunRecorder::setJournal(JournalOpener opener)
{
    m_openJournal = std::move(opener);
}

QDateTime RunRecorder::now() const
{
    // Whole milliseconds in UTC: what the record's text form keeps, so a record read back is equal.
    return QDateTime::fromMSecsSinceEpoch(m_wall().toMSecsSinceEpoch(), Qt::UTC);
}

void RunRecorder::start()
{
    m_record = RunRecord();
    m_record.runId = newRunId();
    m_record.host = QSysInfo::machineHostName();
    m_record.user = userName();
    m_journal.reset();
    m_testRunning = false;
    m_kept = false;
    m_phase.clear();
    publish();
}

void RunRecorder::begin()
{
    reopenIfKept();
    if (m_record.start.isValid())
        return;
    m_record.start = now();
    m_begunAt = m_monotonic();
}

RunJournal *RunRecorder::journal()
{
    if (!m_journal && m_openJournal)
        m_journal = m_openJournal(m_record);
    return m_journal.get();
}

void RunRecorder::reopenIfKept()
{
    if (!m_kept)
        return;
    RunRecord next = m_record;
    next.runId = newRunId();
    next.start = QDateTime();
    next.end = QDateTime();
    next.duration.reset();
    // The mode is noted again at the run's first test: automatic mode may have been turned off since.
    next.mode.clear();
    next.tests.clear();
    next.selfCalibrationRan = false;
    next.selfCalibrationResult.clear();
    next.selfCalibrationPassed = false;
    next.selfCalibrationSeconds = 0;
    next.sequenceVerdict.clear();
    m_record = next;
    m_testRunning = false;
    m_kept = false;
    publish();
}

void RunRecorder::markKept()
{
    m_kept = true;
    // The record is kept whole: its journal has nothing more to keep.
    m_journal.reset();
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
    begin();
    RecordTest test;
    test.name = name;
    test.phase = m_phase;
    test.start = now();
    m_record.tests.append(test);
    m_testRunning = true;
    m_testJournaled = false;
    publish();
}

RunJournal *RunRecorder::journalWithHead()
{
    // A journal just opened begins with the run's parts as they stand.
    const bool opened = m_journal != nullptr;
    RunJournal *j = journal();
    if (j && opened)
        j->head(m_record);
    return j;
}

RunJournal *RunRecorder::journalOfTest()
{
    if (m_testJournaled || !runningTest())
        return journal();
    // Written at the test's first entry, once whoever began it has noted the run's entries and mode.
    RunJournal *j = journalWithHead();
    if (j) {
        RecordTest begun = m_record.tests.last();
        begun.measurements.clear();
        j->testBegun(begun);
        m_testJournaled = true;
    }
    return j;
}

void RunRecorder::addMeasurement(const RecordMeasurement &measurement)
{
    if (RecordTest *test = runningTest()) {
        test->measurements.append(measurement);
        if (RunJournal *j = journalOfTest())
            j->row(measurement);
    }
    publish();
}

void RunRecorder::endTest(const QString &verdict)
{
    RecordTest *test = runningTest();
    if (!test)
        return;
    test->end = now();
    test->verdict = verdict;
    if (RunJournal *j = journalOfTest())
        j->testEnded(*test);
    m_testRunning = false;
    publish();
}

void RunRecorder::selfCalibration(const QString &result, double seconds, bool passed)
{
    begin();
    m_record.selfCalibrationRan = true;
    m_record.selfCalibrationResult = result;
    m_record.selfCalibrationPassed = passed;
    m_record.selfCalibrationSeconds = seconds;
    journalWithHead();
    publish();
}

void RunRecorder::beginSequence()
{
    begin();
    m_record.sequenceVerdict = QStringLiteral("Incomplete");
    publish();
}

void RunRecorder::endSequence(const QString &verdict)
{
    m_record.sequenceVerdict = verdict;
    if (m_journal)
        m_journal->head(m_record);
    publish();
}

void RunRecorder::finish()
{
    if (RecordTest *test = runningTest()) {
        // The program ended inside a test: the operator's end of the program stopped it.
        test->end = now();
        test->verdict = QStringLiteral("STOPPED");
        m_testRunning = false;
    }
    m_record.end = now();
    if (!m_record.start.isValid()) {
        // Nothing began: a record of nothing, kept nowhere, still reads as a span of no time.
        m_record.start = m_record.end;
        m_begunAt = m_monotonic();
    }
    m_record.duration = m_monotonic() - m_begunAt;
    publish();
}

void RunRecorder::publish()
{
    std::lock_guard lock(m_publishedMutex);
    m_published = m_record;
    m_publishedBegunAt = m_begunAt;
    m_publishedTestRunning = m_testRunning;
    m_publishedKept = m_kept;
}

RunRecord RunRecorder::snapshot(bool *kept) const
{
    RunRecord record;
    bool testRunning = false;
    double begunAt = 0;
    {
        std::lock_guard lock(m_publishedMutex);
        record = m_published;
        testRunning = m_publishedTestRunning;
        begunAt = m_publishedBegunAt;
        if (kept)
            *kept = m_publishedKept;
    }
    const QDateTime end = now();
    if (testRunning && !record.tests.isEmpty()) {
        record.tests.last().end = end;
        record.tests.last().verdict = QStringLiteral("STOPPED");
    }
    record.end = end;
    if (record.start.isValid())
        record.duration = m_monotonic() - begunAt;
    return record;
}
