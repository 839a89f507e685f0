// The run's journal: written entry by entry as the run is measured, read back from whatever part of it
// reached the disk, and kept at the next start as an interrupted run by the spool.
#include "core/RegularFile.h"
#include "results/RecordJson.h"
#include "results/ResultReader.h"
#include "results/ResultSpool.h"
#include "results/ResultStore.h"
#include "results/RunJournalFile.h"
#include "station/RunRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

RecordMeasurement row(int n, const QString &verdict = QStringLiteral("PASS"))
{
    RecordMeasurement m;
    m.labels = {QStringLiteral("CH %1").arg(n)};
    m.kind = LimitKind::TwoSided;
    m.low = 0.99;
    m.high = 1.01;
    m.nominal = 1.0;
    m.measured = 1.0 + n * 0.001;
    m.unit = QStringLiteral("V");
    m.verdict = verdict;
    m.line = QStringLiteral(" CH %1    row %1    %2").arg(n).arg(verdict);
    return m;
}

// A recorder that journals into folder: Offset with three rows ended PASS, Gain begun with two rows.
void measureInto(RunRecorder &recorder, const QString &folder, QStringList *notes = nullptr)
{
    recorder.setJournal([folder, notes](const RunRecord &record) -> std::unique_ptr<RunJournal> {
        return RunJournalFile::open(folder, record, [notes](const QString &text) {
            if (notes)
                notes->append(text);
        });
    });
    recorder.record().serial = QStringLiteral("B010203");
    recorder.beginSequence();
    recorder.beginTest(QStringLiteral("Offset"));
    for (int n = 1; n <= 3; ++n)
        recorder.addMeasurement(row(n));
    recorder.endTest(QStringLiteral("PASS"));
    recorder.beginTest(QStringLiteral("Gain"));
    recorder.addMeasurement(row(4));
    recorder.addMeasurement(row(5, QStringLiteral("FAIL")));
}

QByteArray contentOf(const QString &path)
{
    return ReadRegularFile(path, 64 * 1024 * 1024).value_or(QByteArray());
}

} // namespace

TEST(RunJournal, WhateverPartReachedTheDiskGivesTheRowsItHoldsAndNoVerdictItDidNotReach)
{
    QTemporaryDir folder;
    RunRecorder recorder;
    QStringList notes;
    measureInto(recorder, folder.path(), &notes);
    EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
    const QByteArray journal = contentOf(RunJournalFile::pathOf(folder.path(), recorder.record().runId));
    ASSERT_FALSE(journal.isEmpty());
    const QDateTime lastWritten = QDateTime::currentDateTimeUtc();

    // Cut anywhere (a power loss inside a write): every whole row line before the cut is there, no more.
    for (qsizetype cut = 0; cut <= journal.size(); cut += 7) {
        SCOPED_TRACE(cut);
        const QByteArray part = journal.left(cut);
        const std::optional<RunRecord> record = RunJournalFile::recover(part, lastWritten);
        int wholeRows = 0;
        for (const QByteArray &line : part.split('\n'))
            if (line.startsWith("{\"row\"") && line.endsWith('}'))
                ++wholeRows;
        if (!record) {
            EXPECT_EQ(wholeRows, 0);
            continue;
        }
        EXPECT_EQ(record->runId, recorder.record().runId);
        EXPECT_EQ(record->serial, "B010203");
        EXPECT_EQ(record->state, "INTERRUPTED");
        EXPECT_EQ(record->end, lastWritten);
        int rows = 0;
        for (const RecordTest &test : record->tests) {
            rows += static_cast<int>(test.measurements.size());
            // Offset reached PASS only once its end was written; Gain never did.
            EXPECT_TRUE(test.verdict.isEmpty() || (test.name == "Offset" && test.verdict == "PASS"))
                << test.name.toStdString() << " " << test.verdict.toStdString();
            EXPECT_TRUE(test.end.isValid());
        }
        EXPECT_LE(rows, wholeRows);
        EXPECT_GE(rows, wholeRows - 1);   // a row line cut just before its line end
        EXPECT_EQ(record->sequenceVerdict, "Incomplete");
    }
    const std::optional<RunRecord> whole = RunJournalFile::recover(journal, lastWritten);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->tests.size(), 2);
    EXPECT_EQ(whole->tests[0].verdict, "PASS");
    EXPECT_EQ(whole->tests[1].verdict, "");
    ASSERT_EQ(whole->tests[1].measurements.size(), 2);
    EXPECT_EQ(whole->tests[1].measurements[1].verdict, "FAIL");
    EXPECT_EQ(whole->tests[1].measurements[1].measured, row(5).measured);
}

TEST(RunJournal, TheNextStartKeepsAJournalNobodyHoldsOnceAndLeavesALiveOne)
{
    QTemporaryDir folder;
    ResultSpool spool(folder.path());
    QString runId;
    QStringList notes;
    const auto note = [&notes](const QString &text) { notes.append(text); };
    {
        RunRecorder recorder;
        measureInto(recorder, folder.path());
        runId = recorder.record().runId;
        // Its program still runs the run: the journal is locked, and stays.
        EXPECT_EQ(spool.recoverJournals(note), 0);
        EXPECT_TRUE(spool.files().isEmpty());
    }
    // The program ended before its run did.
    ASSERT_TRUE(QFile::exists(RunJournalFile::pathOf(folder.path(), runId)));
    EXPECT_EQ(spool.recoverJournals(note), 1);
    EXPECT_EQ(spool.recoverJournals(note), 0);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains("was kept as INTERRUPTED")) << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains("2 test(s), 5 row(s)")) << notes[0].toStdString();
    EXPECT_FALSE(QFile::exists(RunJournalFile::pathOf(folder.path(), runId)));
    ASSERT_EQ(spool.files().size(), 1);
    const std::optional<RunRecord> kept = RecordFromJson(contentOf(spool.files()[0]), nullptr);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->runId, runId);
    EXPECT_EQ(kept->state, "INTERRUPTED");

    // Stored with its state, and read back as it was kept.
    ResultStore store(DatabaseTarget::parse({}, QDir(folder.path()).filePath("results.sqlite")));
    EXPECT_EQ(spool.sendAll(store).stored, 1);
    const std::optional<RunRecord> stored = ResultReader(store).record(runId);
    ASSERT_TRUE(stored) << store.error().toStdString();
    EXPECT_EQ(stored->state, "INTERRUPTED");
    ASSERT_EQ(stored->tests.size(), 2);
    EXPECT_EQ(stored->tests[1].verdict, "");
    EXPECT_EQ(stored->tests[1].measurements.size(), 2);
}

TEST(RunJournal, ARecordKeptWholeEndsItsJournalAndARunThatMeasuredNothingLeavesNone)
{
    QTemporaryDir folder;
    ResultSpool spool(folder.path());
    {
        RunRecorder recorder;
        measureInto(recorder, folder.path());
        recorder.finish();
        QString error;
        ASSERT_TRUE(spool.keep(recorder.record(), &error)) << error.toStdString();
        recorder.markKept();
        EXPECT_TRUE(QDir(folder.path()).entryList({"*.journal"}, QDir::Files).isEmpty());
    }
    {
        // Stopped at the log's question: a sequence begun, nothing measured.
        RunRecorder recorder;
        recorder.setJournal([&folder](const RunRecord &record) -> std::unique_ptr<RunJournal> {
            return RunJournalFile::open(folder.path(), record, {});
        });
        recorder.beginSequence();
        recorder.finish();
        EXPECT_FALSE(recorder.record().verified());
    }
    EXPECT_TRUE(QDir(folder.path()).entryList({"*.journal"}, QDir::Files).isEmpty());
    EXPECT_EQ(spool.recoverJournals({}), 0);
    EXPECT_EQ(spool.files().size(), 1);
}

TEST(RunJournal, AFolderThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn)
{
    QTemporaryDir home;
    QFile blocker(home.filePath("spool"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));   // a file where the folder should be
    blocker.close();
    RunRecorder recorder;
    QStringList notes;
    measureInto(recorder, home.filePath("spool"), &notes);
    ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes[0].startsWith("The run's journal")) << notes[0].toStdString();
    EXPECT_FALSE(notes[0].contains("Unknown error")) << notes[0].toStdString();
    EXPECT_EQ(recorder.record().tests.size(), 2);
}

// The record's times are the run's, not the program's: a run begun later, across midnight, or with
// the system's clock set back while it ran.
TEST(RunRecorderClocks, TheRecordStartsWithTheRunAndKeepsItsDurationWhateverTheClockDoes)
{
    struct Case
    {
        const char *name;
        QDateTime startUp;     // when the program (and its recorder) started
        QDateTime firstTest;   // when the first command began its test
        qint64 wallStepSecs;   // the system clock's step from the test's start to the run's end
        double runSeconds;     // the run's length on the monotonic clock
        std::optional<double> moved;
    };
    const QDateTime evening(QDate(2027, 1, 4), QTime(23, 58, 4), Qt::UTC);
    const Case cases[] = {
        {"a command minutes after start-up", evening.addSecs(-600), evening, 60, 60, std::nullopt},
        {"across midnight", evening, evening.addSecs(180), 60, 60, std::nullopt},
        {"clock set back two hours", evening, evening.addSecs(5), 60 - 7200, 60, -7200.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDateTime wall = c.startUp;
        double monotonic = 1000;
        RunRecorder recorder;
        recorder.setClocks([&wall] { return wall; }, [&monotonic] { return monotonic; });
        recorder.start();
        wall = c.firstTest;
        monotonic += 300;
        recorder.beginTest(QStringLiteral("Offset"));
        recorder.addMeasurement(row(1));
        wall = wall.addSecs(c.wallStepSecs);
        monotonic += c.runSeconds;
        recorder.endTest(QStringLiteral("PASS"));
        recorder.finish();
        const RunRecord &r = recorder.record();
        EXPECT_EQ(r.start, c.firstTest);
        EXPECT_EQ(r.start.date(), c.firstTest.date());
        ASSERT_TRUE(r.duration);
        EXPECT_DOUBLE_EQ(*r.duration, c.runSeconds);
        EXPECT_EQ(r.clockMoved().has_value(), c.moved.has_value());
        if (c.moved) {
            EXPECT_NEAR(*r.clockMoved(), *c.moved, 0.001);
        }
        // Its document says the same, and reads back the same.
        const std::optional<RunRecord> back = RecordFromJson(RecordToJson(r), nullptr);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->start, r.start);
        EXPECT_EQ(back->duration, r.duration);
        EXPECT_EQ(RecordToJson(r).contains("\"clockMoved\""), c.moved.has_value());

        // In the window the next run's record starts with its own first test, not when the last one ended.
        recorder.markKept();
        wall = wall.addSecs(3600);
        recorder.beginTest(QStringLiteral("Gain"));
        EXPECT_EQ(recorder.record().start, wall);
    }
}

TEST(RunJournal, AJournalWithNoRunIsMovedAsideAndOneThatMeasuredNothingIsDropped)
{
    QTemporaryDir folder;
    ResultSpool spool(folder.path());
    const QString garbage = RunJournalFile::pathOf(folder.path(), "6f1d8c9e-2b0a-4c4e-9d53-0c1f5e8a7b21");
    const QString notOurs = QDir(folder.path()).filePath("notes.journal");
    const QString begun = RunJournalFile::pathOf(folder.path(), "7f1d8c9e-2b0a-4c4e-9d53-0c1f5e8a7b21") + ".new";
    for (const QString &path : {garbage, notOurs, begun}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x00\x01 not a journal\n", 17);
    }
    RunRecord nothing;
    nothing.runId = QStringLiteral("8f1d8c9e-2b0a-4c4e-9d53-0c1f5e8a7b21");
    RunJournalFile::open(folder.path(), nothing, {}).reset();   // its head alone
    QStringList notes;
    EXPECT_EQ(spool.recoverJournals([&notes](const QString &text) { notes.append(text); }), 0);
    EXPECT_EQ(notes.size(), 2) << notes.join('\n').toStdString();
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty()) << QDir(folder.path()).entryList().join(' ').toStdString();
    EXPECT_EQ(QDir(folder.path() + "/aside").entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(spool.files().isEmpty());
}
