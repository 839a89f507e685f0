// The record a whole run leaves on the simulated bench, and where it goes at the end of the program.
#include "program/Commands.h"
#include "core/DataFolders.h"
#include "runner/FullSequence.h"
#include "program/MainProgram.h"
#include "results/RunResults.h"
#include "core/Settings.h"
#include "results/RecordJson.h"
#include "results/ResultSpool.h"
#include "results/ResultStore.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Answers for the operator's question boxes. Neither is 0, which start() takes to mean that no
// answer is queued.
constexpr int kYes = 6;
constexpr int kCancel = 2;

// Brings a bench to the point where a test procedure can be called: tests registered, main form
// loaded, then activated. The answer is queued before FormActivate so that it is ready for a
// question asked during activation.
void start(BenchStation &b, int autoAnswer)
{
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    if (autoAnswer != 0)
        b.op().queueAnswer(autoAnswer);
    FormActivate(b.station());
}

void runSequence(BenchStation &b)
{
    start(b, kYes);
    // The four fields come back in the record as serial, log, operator name and comments. They are
    // queued before FSeq, which asks for them while it runs.
    b.forms().queueLogFile({QStringLiteral("b0100"), QStringLiteral("SEQ"), QStringLiteral("Ann"), QStringLiteral("yearly")});
    FSeq(b.station());
}

void setResultsDatabase(const QString &value)
{
    SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"), value);
}

// The settings are the test program's own; each test leaves them as it found them.
class RunRecordOnBench : public ::testing::Test
{
protected:
    // GoogleTest calls this after a failed assertion too, so neither the database setting nor the
    // stored runs of one test reach the next. Everything under DataFolder() is deleted.
    void TearDown() override
    {
        DeleteSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"));
        QDir(DataFolder()).removeRecursively();
    }
};

TEST_F(RunRecordOnBench, AFullSequenceNamesItsInstrumentsTestsAndVerdicts)
{
    BenchStation b(QStringLiteral("auto"));
    runSequence(b);
    // With no destinations given, no record file is written and the database is the one place the
    // run goes to.
    DeliverRunRecord(b.station(), {});
    const RunRecord &r = b.station().results.record();

    EXPECT_EQ(r.programName, "Osvanti PV");
    EXPECT_EQ(r.programVersion, "2.0.4");
    EXPECT_EQ(r.scopeModel, "TDS 420A");
    EXPECT_TRUE(r.scopeIdentification.contains("TEK/TDS 420A,")) << r.scopeIdentification.toStdString();
    EXPECT_FALSE(r.scopeFirmware.isEmpty());
    EXPECT_EQ(r.serial, "b0100");
    // The serial typed in the log form stands in both fields.
    EXPECT_EQ(r.scopeSerial, "b0100");
    EXPECT_EQ(r.operatorName, "Ann");
    EXPECT_EQ(r.comments, "yearly");
    EXPECT_EQ(r.log, "SEQ");
    EXPECT_EQ(r.mode, "automatic");
    EXPECT_TRUE(r.start.isValid() && r.end.isValid() && r.start <= r.end);

    QStringList roles;
    for (const RecordInstrument &i : r.instruments) {
        roles << i.role;
        EXPECT_GT(i.address, 0) << i.role.toStdString();
        EXPECT_FALSE(i.identification.isEmpty()) << i.role.toStdString();
    }
    // The reference instruments by role, make and model; the scope under test is none of them.
    EXPECT_EQ(roles, (QStringList{"attenuator", "calibration generator", "calibrator", "generator", "signal router",
                                  "signal router"}));
    QStringList names;
    for (const RecordInstrument &i : r.instruments)
        names << i.name;
    EXPECT_EQ(names, (QStringList{"Tektronix AT 5010", "Tektronix CG 5011", "Fluke 5100A/B", "Tektronix SG 5030",
                                  "Tektronix SI 5020", "Tektronix SI 5020"}));
    ASSERT_EQ(r.compensationFiles.size(), 2);
    for (const RecordFile &f : r.compensationFiles)
        EXPECT_TRUE(f.modified.isValid()) << f.name.toStdString();

    EXPECT_TRUE(r.selfCalibrationRan);
    // Compared letter for letter, so this text must stay spelled exactly as the message is.
    EXPECT_EQ(r.selfCalibrationResult, "Self Calibration has been succesfully performed.");
    EXPECT_TRUE(r.selfCalibrationPassed);
    EXPECT_GT(r.selfCalibrationSeconds, 0);

    ASSERT_EQ(r.tests.size(), 9);
    for (int i = 0; i < 9; ++i) {
        // TestNames is counted from 1 and the record's tests from 0, hence the shift by one.
        EXPECT_EQ(r.tests[i].name, b.station().app.TestNames[static_cast<size_t>(i + 1)]);
        EXPECT_EQ(r.tests[i].verdict, "PASS") << r.tests[i].name.toStdString();
        // Equal times are allowed, since a simulated test can begin and end within one tick of the
        // clock.
        EXPECT_TRUE(r.tests[i].start <= r.tests[i].end);
    }
    EXPECT_EQ(r.sequenceVerdict, "Passed");

    // Stored in the default database, SQLite in the data folder.
    ResultStore store(DatabaseTarget::parse({}, QDir(DataFolder()).filePath("results.sqlite")));
    // A store opened separately on the same path finds the run, so it has reached the file and not
    // just the station's memory.
    const QList<StoredRun> runs = store.runsOfSerial(QStringLiteral("b0100"));
    ASSERT_EQ(runs.size(), 1) << store.error().toStdString();
    EXPECT_EQ(runs[0].runId, r.runId);
    EXPECT_EQ(runs[0].sequenceVerdict, "Passed");
}

// The rows of the transcript that carry a verdict (not the headings' "PASS/FAIL" column title).
QStringList gradedRows(const QStringList &lines)
{
    static const QRegularExpression verdict(QStringLiteral("( PASS|>PASS| FAIL| \\?\\?\\?\\?)"));
    QStringList rows;
    for (const QString &line : lines)
        if (!line.contains(QLatin1String("PASS/FAIL")) && verdict.match(line).hasMatch())
            rows << line;
    return rows;
}

// Each row as the record has it: in the transcript's order, with a reading inside its limits exactly
// when it passed.
void expectRowsMatchTheTranscript(const RunRecord &r, const QStringList &lines)
{
    QStringList recorded;
    for (const RecordTest &test : r.tests) {
        for (const RecordMeasurement &m : test.measurements) {
            // Collected before the skip below, so rows without a verdict or a reading still take
            // part in the comparison with the transcript.
            recorded << m.line;
            SCOPED_TRACE(m.line.toStdString());
            if (m.verdict.isEmpty() || !m.measured)
                continue;
            // A graded reading needs at least one limit to be judged by. ASSERT leaves this helper
            // but not the calling test, so a failure here also skips the transcript comparison at
            // the end.
            ASSERT_TRUE(m.low || m.high);
            // A missing limit counts as met, and both limits are inclusive: with low 0.99 and no
            // high, a reading of 0.99 is inside and 0.98 is not.
            const bool inside = (!m.low || *m.measured >= *m.low) && (!m.high || *m.measured <= *m.high);
            // Works in both directions: a PASS must be inside, and a reading with any other
            // verdict must be outside. The -1 in the message stands for a missing limit.
            EXPECT_EQ(inside, m.verdict == QLatin1String("PASS"))
                << test.name.toStdString() << ": " << (m.low ? *m.low : -1) << " .. " << (m.high ? *m.high : -1)
                << " measured " << *m.measured;
            EXPECT_FALSE(m.unit.isEmpty());
            EXPECT_FALSE(m.labels.isEmpty());
        }
    }
    // Comparing whole lists catches a missing row, an extra one and a wrong order alike.
    EXPECT_EQ(recorded, gradedRows(lines));
}

TEST_F(RunRecordOnBench, EveryGradedRowOfAFullSequenceIsAMeasurement)
{
    BenchStation b(QStringLiteral("auto"));
    runSequence(b);
    // Nothing has been delivered yet; the rows are in the station's record as soon as the sequence
    // has run.
    const RunRecord &r = b.station().results.record();
    expectRowsMatchTheTranscript(r, b.view().lines());
    int withNumbers = 0;
    for (const RecordTest &test : r.tests) {
        EXPECT_FALSE(test.measurements.isEmpty()) << test.name.toStdString();
        for (const RecordMeasurement &m : test.measurements)
            withNumbers += m.measured ? 1 : 0;
    }
    // The helper skips rows without a reading, so with no readings at all its limit checks would
    // pass without having tested anything.
    EXPECT_GT(withNumbers, 0);
}

TEST_F(RunRecordOnBench, ADegradedChannelFailsItsTestAndTheSequence)
{
    // The bench is built with CH 3 limited to 160 MHz, so one channel is bad from the start and
    // the others keep their usual profile.
    BenchStation b(QStringLiteral("auto"), [](BenchProfile &p) { p.set("Scope", "CH3.Bandwidth", "160E6"); });
    runSequence(b);
    const RunRecord &r = b.station().results.record();
    ASSERT_EQ(r.tests.size(), 9);
    // The third test, at index 2 here and 3 in TestNames.
    EXPECT_EQ(r.tests[2].name, b.station().app.TestNames[3]);
    EXPECT_EQ(r.tests[2].verdict, "FAIL");
    // A failed test does not end the sequence: the next one still runs and is judged on its own
    // readings.
    EXPECT_EQ(r.tests[3].verdict, "PASS");
    EXPECT_EQ(r.sequenceVerdict, "Failed");
    expectRowsMatchTheTranscript(r, b.view().lines());
    int failed = 0;
    for (const RecordMeasurement &m : r.tests[2].measurements) {
        if (m.verdict != QLatin1String("FAIL"))
            continue;
        ++failed;
        // Failures must be confined to the degraded channel; a failing row of another channel
        // would break this.
        EXPECT_TRUE(m.labels.contains("CH 3")) << m.line.toStdString();
        ASSERT_TRUE(m.used());
        EXPECT_GT(*m.used(), 100);   // beyond its one-sided limit
    }
    // Without this the loop would pass even if no row had failed.
    EXPECT_GT(failed, 0);
}

TEST_F(RunRecordOnBench, ATestTheOperatorEndsIsStopped)
{
    BenchStation b(QStringLiteral("manual"));
    start(b, 0);
    // Queued after start(), so that the cancel meets the question of the test itself and not one
    // asked while the form is activated.
    b.op().queueAnswer(kCancel);   // "Connect the Calibrator to CH 1."
    // The procedure is called directly and not through FSeq, so the run has a test verdict but no
    // sequence verdict.
    b.station().tests.TestProcedures[1](b.station());
    const RunRecord &r = b.station().results.record();
    ASSERT_EQ(r.tests.size(), 1);
    EXPECT_EQ(r.tests[0].verdict, "STOPPED");
    EXPECT_EQ(r.mode, "manual");
    EXPECT_TRUE(r.sequenceVerdict.isEmpty());
    EXPECT_FALSE(r.selfCalibrationRan);
}

TEST_F(RunRecordOnBench, TheFilesAskedForAreWrittenAndABadSettingIsSaidOnceAtStartWhileTheRecordSpools)
{
    QTemporaryDir out;
    // The address names a host and a database but no user, which is enough for the setting to be
    // refused before any server is contacted.
    setResultsDatabase(QStringLiteral("postgresql://results-server/pv"));
    BenchStation b(QStringLiteral("auto"));
    QStringList notes;
    const RecordDestinations destinations{out.filePath("run.json"), out.filePath("run.xml"),
                                          [&notes](const QString &text) { notes << text; }};
    // Start and end of the program both use the database setting. The same notes list serves both
    // calls, so the single note expected below shows that the second one does not repeat the
    // complaint.
    SendSpooledRecords(b.station(), destinations);
    start(b, kYes);
    b.station().tests.TestProcedures[1](b.station());
    DeliverRunRecord(b.station(), destinations);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].startsWith("ResultsDatabase: no user name")) << notes[0].toStdString();
    // The record counts as kept: both files were written and a copy waits in the spool.
    EXPECT_FALSE(b.station().app.RecordNotKept);
    QFile json(out.filePath("run.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    QString error;
    const auto back = RecordFromJson(json.readAll(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->runId, b.station().results.record().runId);
    EXPECT_EQ(back->tests.size(), 1);
    EXPECT_TRUE(QFile::exists(out.filePath("run.xml")));
    // A bad setting must not make the program fall back to the default database, where nobody
    // would look for the run.
    EXPECT_FALSE(QFile::exists(QDir(DataFolder()).filePath("results.sqlite")));
    EXPECT_EQ(ResultSpool(ResultsSpoolFolder()).files().size(), 1);
}

TEST_F(RunRecordOnBench, ARecordFileThatCannotBeWrittenIsSaidAndMarksTheRecordNotKept)
{
    QTemporaryDir out;
    // Opening a FIFO for writing normally blocks until someone reads from it, so a writer that did
    // not check the file type first could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(out.filePath("fifo")).constData(), 0600), 0);
    const struct
    {
        const char *name;
        QString recordFile;
        QString junitFile;
    } cases[] = {
        {"a folder", out.path(), {}},
        {"a FIFO", out.filePath("fifo"), {}},
        {"in a missing folder", out.filePath("missing/run.json"), {}},
        {"JUnit in a missing folder", {}, out.filePath("missing/run.xml")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench for each case gives a fresh RecordNotKept flag and a new run; the data
        // folder is shared until TearDown.
        BenchStation b(QStringLiteral("auto"));
        start(b, kYes);
        b.station().tests.TestProcedures[1](b.station());
        QStringList notes;
        DeliverRunRecord(b.station(), {c.recordFile, c.junitFile, [&notes](const QString &text) { notes << text; }});
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes[0].startsWith("The result record could not be written: ")) << notes[0].toStdString();
        // The flag is raised although the database took the run, because a file that was asked for
        // is missing.
        EXPECT_TRUE(b.station().app.RecordNotKept);
        // The database has it all the same.
        EXPECT_TRUE(ResultSpool(ResultsSpoolFolder()).files().isEmpty());
    }
}

TEST_F(RunRecordOnBench, SaveResultRecordWritesTheRunSoFarWhereThePersonChose)
{
    QTemporaryDir out;
    BenchStation b(QStringLiteral("auto"));
    start(b, kYes);
    b.station().tests.TestProcedures[1](b.station());
    // Checked before use because the command is looked up by its name.
    const Command save = CommandNamed(QStringLiteral("SaveResultRecord"));
    ASSERT_TRUE(save);
    // No file name is queued, which the simulated save dialog answers as a cancel.
    save(b.station());   // cancelled: nothing written
    b.platform().queueSaveFile(out.filePath("so-far.json"));
    save(b.station());
    // The cancelled request and the one that was answered: the command asks anew each time it is
    // called.
    ASSERT_EQ(b.platform().saveRequests().size(), 2);
    EXPECT_EQ(b.platform().saveRequests()[0].filter, "Result Records (*.json)");
    QFile json(out.filePath("so-far.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    QString error;
    const auto back = RecordFromJson(json.readAll(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->runId, b.station().results.record().runId);
    ASSERT_EQ(back->tests.size(), 1);
    EXPECT_EQ(back->tests[0].verdict, "PASS");
    EXPECT_FALSE(back->tests[0].measurements.isEmpty());
    EXPECT_FALSE(back->end.isValid());   // the run goes on
    // One file in the folder shows that the cancelled call left nothing and that no temporary file
    // stayed behind the saved one.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(RunRecordOnBench, SaveResultRecordWithNothingVerifiedSaysSoAndAsksNoFile)
{
    BenchStation b(QStringLiteral("auto"));
    start(b, kYes);
    // Forgets what was asked during start(), so that the single question counted below is the
    // command's own.
    b.op().clearRecord();
    CommandNamed(QStringLiteral("SaveResultRecord"))(b.station());
    EXPECT_TRUE(b.platform().saveRequests().isEmpty());
    ASSERT_EQ(b.op().questions().size(), 1);
    EXPECT_EQ(b.op().questions()[0].text, "Nothing has been verified in this run: there is no result record to save.");
    EXPECT_EQ(b.op().questions()[0].title, "Save Result Record");
    // The message alone would not tell a caller that the save failed; the flag does.
    EXPECT_TRUE(b.station().app.CommandFailed);
}

TEST_F(RunRecordOnBench, ARunThatVerifiedNothingLeavesNoRecord)
{
    QTemporaryDir out;
    BenchStation b(QStringLiteral("auto"));
    // The form is activated but no test procedure is called, so there is nothing in the record to
    // deliver.
    start(b, kYes);
    QStringList notes;
    DeliverRunRecord(b.station(), {out.filePath("run.json"), {}, [&notes](const QString &text) { notes << text; }});
    // Comparing the whole list also rules out a second note, such as one about a file that could
    // not be written.
    EXPECT_EQ(notes, QStringList{"Nothing was verified; no result record was written."});
    EXPECT_FALSE(QFile::exists(out.filePath("run.json")));
    // The database file is not even created for an empty run.
    EXPECT_FALSE(QFile::exists(QDir(DataFolder()).filePath("results.sqlite")));
}

} // namespace
