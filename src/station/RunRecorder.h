#pragma once

#include "station/RunJournal.h"
#include "station/RunRecord.h"

#include <functional>
#include <memory>
#include <mutex>

// Keeps the record of the running program: the test frame, the full sequence, the self calibration and
// the procedures report to it as they write their lines.
class RunRecorder
{
public:
    RunRecorder();
    ~RunRecorder();
    RunRecorder(const RunRecorder &) = delete;
    RunRecorder &operator=(const RunRecorder &) = delete;

    // A new run: its id, host and user. Its start time is the moment its first test, full sequence or
    // self calibration begins, not the program's start.
    void start();

    // The clocks the record reads: the system's time for its times, a monotonic one for its duration.
    // Tests move them.
    using WallClock = std::function<QDateTime()>;
    using MonotonicClock = std::function<double()>;
    void setClocks(WallClock wall, MonotonicClock monotonic);

    // Opens the journal of a run at its first test or self calibration; none (the default) keeps no
    // journal. The journal of a kept run ends with it.
    using JournalOpener = std::function<std::unique_ptr<RunJournal>(const RunRecord &)>;
    void setJournal(JournalOpener opener);
    RunRecord &record() { return m_record; }
    // What was changed through record() reaches snapshot() too.
    void changed() { publish(); }
    const RunRecord &record() const { return m_record; }

    // The phase every test begun from now on carries ("as found", "as left"); "" outside an as-found and
    // as-left run.
    void setPhase(const QString &phase) { m_phase = phase; }
    const QString &phase() const { return m_phase; }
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
    // The record went on its way to the results database as it stands: it is closed, and what is verified
    // next (a test, a sequence, a self calibration) begins a run of its own on the same bench.
    void markKept();
    bool kept() const { return m_kept; }

    // The record as it stood at its last row, test or verdict, for another thread (the program's end on a
    // signal when this one does not answer). A test still running in it is marked STOPPED. kept, when
    // given, says whether that record was kept already.
    RunRecord snapshot(bool *kept = nullptr) const;

private:
    RecordTest *runningTest();
    QDateTime now() const;
    // The run begins (its start time) at its first test, sequence or self calibration.
    void begin();
    // The journal of this run, opened with the run's parts at its first entry; null without one.
    RunJournal *journal();
    // The journal, with the run's parts written in it as they stand now.
    RunJournal *journalWithHead();
    // The journal, with the running test's start written in it first.
    RunJournal *journalOfTest();
    // Keeps the record as it stands for snapshot(): a copy that shares its data, so it is cheap.
    void publish();
    // After a kept run: the next one, with the program, bench, scope and entries of the last.
    void reopenIfKept();

    RunRecord m_record;
    WallClock m_wall;
    MonotonicClock m_monotonic;
    double m_begunAt = 0;   // on the monotonic clock
    JournalOpener m_openJournal;
    std::unique_ptr<RunJournal> m_journal;
    bool m_testRunning = false;
    bool m_testJournaled = false;
    bool m_kept = false;
    QString m_phase;
    mutable std::mutex m_publishedMutex;
    RunRecord m_published;
    double m_publishedBegunAt = 0;
    bool m_publishedTestRunning = false;
    bool m_publishedKept = false;
};
