// A scope's history from the results database: three runs of one serial on the simulated bench, one of
// them failing on a degraded channel, listed newest first; and what a history without runs says.
#include "core/DataFolders.h"
#include "runner/FullSequence.h"
#include "program/MainProgram.h"
#include "results/RunResults.h"
#include "results/ScopeHistory.h"
#include "core/Settings.h"
#include "results/ResultReader.h"
#include "results/ResultStore.h"
#include "results/SampleRecord.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"
#include "station/AppState.h"
#include "station/RunRecorder.h"
#include "station/TestState.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

constexpr int kYes = 6;
const QString kSerial = QStringLiteral("B0425");

// Brings a fresh bench station to the state a run needs. The tests are registered before the form
// loads, and the answer is queued before FormActivate, so that it is waiting when the mode is
// asked for. The serial goes straight into the run record at the end, which files the run under
// kSerial without a log file.
void start(BenchStation &b)
{
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    b.op().queueAnswer(kYes);   // automatic mode
    FormActivate(b.station());
    b.station().results.record().serial = kSerial;
}

// One program run of the scope, delivered to the database as the program's end delivers it.
void runOnce(const QString &operatorName, const std::function<void(BenchProfile &)> &adjust,
             const std::function<void(BenchStation &)> &commands)
{
    // The station lives for this one run, so each call starts with a new record and only the
    // database carries over to the next. An empty adjust leaves the simulated scope as it is.
    BenchStation b(QStringLiteral("auto"), adjust);
    start(b);
    b.station().results.record().operatorName = operatorName;
    commands(b);
    // Delivery comes after the commands, so the stored record holds the operator's name and the
    // results they left in it.
    DeliverRunRecord(b.station(), {});
}

// Calls one registered test directly, outside a full sequence, which is why such a run is listed
// with "no full sequence". The index is not checked: it must lie within TestProcedures, and a
// negative one would turn into a huge size_t. Here 1 gives Offset and 2 gives DC Voltage
// Measurement.
void runTest(BenchStation &b, int index)
{
    b.station().tests.TestProcedures[static_cast<size_t>(index)](b.station());
}

class ScopeHistory : public ::testing::Test
{
protected:
    // GoogleTest calls this after a failed ASSERT too, so neither a changed database setting nor
    // stored runs reach the next test.
    void TearDown() override
    {
        DeleteSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"));
        QDir(DataFolder()).removeRecursively();
    }

    // Lists the history on a station of its own, so the lines returned are those of this one
    // listing. The serial may be empty; that is one of the cases tested below.
    QStringList listed(const QString &serial)
    {
        BenchStation b(QStringLiteral("auto"));
        b.station().results.record().serial = serial;
        ListHistory(b.station());
        // The flag is copied out because the station is destroyed on return. Each call overwrites
        // the last value, so check it before listing again.
        failed = b.station().app.CommandFailed;
        return b.view().lines();
    }

    bool failed = false;
};

TEST_F(ScopeHistory, ThreeRunsOfOneSerialNewestFirstWithTheFailure)
{
    runOnce(QStringLiteral("Ann"), {}, [](BenchStation &b) { runTest(b, 1); });
    // Only CH3's bandwidth is lowered, so one test of the sequence has a reason to fail and the
    // other eight should still pass.
    runOnce(QStringLiteral("Bob"), [](BenchProfile &p) { p.set("Scope", "CH3.Bandwidth", "160E6"); },
            [](BenchStation &b) {
                // The log file's details have to be queued before FSeq starts. They repeat
                // kSerial, so this run belongs to the same scope as the other two.
                b.forms().queueLogFile({kSerial, QStringLiteral("SEQ"), QStringLiteral("Bob"), QString()});
                FSeq(b.station());
            });
    runOnce(QStringLiteral("Cy"), {}, [](BenchStation &b) { runTest(b, 2); });
    // Another scope's run is not in this one's history.
    {
        // The inner block ends the store's life before the listing below opens the same database.
        ResultStore store(ResultsDatabaseTarget());
        ASSERT_EQ(store.store(sampleRecord(QStringLiteral("OTHER1"))), ResultStore::Outcome::Stored);
    }

    const QStringList lines = listed(kSerial);
    ASSERT_FALSE(failed) << lines.join('\n').toStdString();
    const QString all = lines.join('\n');
    EXPECT_EQ(lines.value(0), "History of the scope B0425: 3 run(s), newest first");
    const qsizetype cy = all.indexOf("Operator: Cy  no full sequence");
    const qsizetype bob = all.indexOf("Operator: Bob  Full Sequence Failed");
    const qsizetype ann = all.indexOf("Operator: Ann  no full sequence");
    // indexOf gives -1 for a missing text. With cy above 0 and each later position above the one
    // before, this one check covers both presence and order. Position 0 belongs to the heading, so
    // a run can't start there.
    ASSERT_TRUE(cy > 0 && bob > cy && ann > bob) << all.toStdString();
    // Each slice runs from one operator's heading to the next, so a passing line from Bob's full
    // sequence can't stand in for Cy's or Ann's own.
    EXPECT_TRUE(all.mid(cy, bob - cy).contains("    PASS     DC Voltage Measurement")) << all.toStdString();
    EXPECT_TRUE(all.mid(ann).contains("    PASS     Offset")) << all.toStdString();
    // The degraded run lists every test of the sequence, the bandwidth test failed, the others passed.
    const QStringList sequence = all.mid(bob, ann - bob).split('\n').filter(QRegularExpression("^    \\S"));
    // The pattern keeps lines with exactly four leading spaces, which are the test lines; run
    // headings and deeper indented lines drop out. One FAIL and eight PASS then make up all nine.
    ASSERT_EQ(sequence.size(), 9) << all.toStdString();
    EXPECT_EQ(sequence.filter("FAIL").size(), 1);
    EXPECT_TRUE(sequence.filter("FAIL").value(0).startsWith("    FAIL     Analog Bandwidth"))
        << sequence.filter("FAIL").value(0).toStdString();
    EXPECT_EQ(sequence.filter("PASS").size(), 8);
    EXPECT_FALSE(all.contains("OTHER1"));
}

TEST_F(ScopeHistory, NoDatabaseNoSerialOrNoRunIsSaidAndFails)
{
    const struct
    {
        const char *setting;   // nullptr: the default SQLite file
        bool storeOne;
        const char *serial;
        // Only the beginning of the message is compared, since some messages go on with text that
        // depends on the machine, such as the first one after its bracket.
        const char *said;
    } cases[] = {
        {nullptr, false, "B0425", "History: there is no results database ("},
        {"none", false, "B0425", "History: there is no results database (ResultsDatabase is none)."},
        {"postgresql://lab/pv", false, "B0425", "History: there is no results database (ResultsDatabase: no user name"},
        {nullptr, true, "", "History: the scope's serial is not known; give it with --serial or in the log."},
        {nullptr, true, "B9999", "History: no run of the scope B9999 in the results database "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        // Every case starts from an empty data folder, so a run stored for one case can't answer
        // the next. The setting follows, and must be in place before a store is opened, as the
        // target depends on it.
        QDir(DataFolder()).removeRecursively();
        if (c.setting)
            SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"),
                        QLatin1String(c.setting));
        else
            DeleteSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"));
        // With a run stored the database does exist, so the message has to come from the empty or
        // unknown serial and not from a missing database.
        if (c.storeOne) {
            ResultStore store(ResultsDatabaseTarget());
            ASSERT_EQ(store.store(sampleRecord()), ResultStore::Outcome::Stored);
        }
        const QStringList lines = listed(QLatin1String(c.serial));
        // The reason is the whole output: no heading and no empty list beside it, and the command
        // counts as failed.
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QLatin1String(c.said))) << lines[0].toStdString();
        EXPECT_TRUE(failed);
    }
    // Asking made no database.
    DeleteSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"));
    // The last case stored a run, so its file has to go before the check that a mere listing
    // doesn't create one.
    QDir(DataFolder()).removeRecursively();
    listed(kSerial);
    EXPECT_FALSE(QFileInfo::exists(ResultsDatabaseTarget().sqlitePath));
}

TEST_F(ScopeHistory, AStoredRunReadsBackWholeAndARowsTrendIsItsStoredReadings)
{
    RunRecord first = sampleRecord();
    RunRecord second = sampleRecord();
    second.start = first.start.addDays(365);
    // The sample reads 1.0 here, so 1.004 tells the two runs apart in the trend.
    second.tests[0].measurements[0].measured = 1.004;
    {
        // The newer run is stored first. Code that went by the order of insertion instead of the
        // start time would return the wrong last record and a reversed trend.
        ResultStore store(ResultsDatabaseTarget());
        ASSERT_EQ(store.store(second), ResultStore::Outcome::Stored);
        ASSERT_EQ(store.store(first), ResultStore::Outcome::Stored);
    }
    ResultStore store(ResultsDatabaseTarget());
    ResultReader reader(store);
    const auto back = reader.lastRecordOfSerial(first.scopeSerial);
    ASSERT_TRUE(back) << reader.error().toStdString();
    EXPECT_EQ(back->runId, second.runId);
    EXPECT_EQ(back->start, second.start);
    EXPECT_EQ(back->operatorName, second.operatorName);
    EXPECT_EQ(back->scopeIdentification, second.scopeIdentification);
    ASSERT_EQ(back->instruments.size(), 1);
    EXPECT_EQ(back->instruments[0].identification, "0.!");
    EXPECT_EQ(back->instruments[0].name, "Fluke 5100A/B");
    EXPECT_TRUE(back->selfCalibrationPassed);
    EXPECT_EQ(back->tests[0].measurements[0].kind, LimitKind::TwoSided);
    EXPECT_EQ(back->tests[0].measurements[0].nominal, 1.0);
    EXPECT_EQ(back->tests[0].measurements[2].kind, LimitKind::AtLeast);
    ASSERT_EQ(back->compensationFiles.size(), 1);
    EXPECT_EQ(back->compensationFiles[0].modified, second.compensationFiles[0].modified);
    EXPECT_EQ(back->selfCalibrationResult, second.selfCalibrationResult);
    ASSERT_EQ(back->tests.size(), 2);
    ASSERT_EQ(back->tests[0].measurements.size(), 3);
    // The third row was never measured and has a lower limit only. Both gaps must come back as
    // empty values: a 0 would look like a real reading far below 0.99.
    const RecordMeasurement &unread = back->tests[0].measurements[2];
    EXPECT_EQ(unread.labels, (QStringList{"CH3", "1 mV/div"}));
    EXPECT_FALSE(unread.measured);
    EXPECT_FALSE(unread.high);
    EXPECT_EQ(unread.low, 0.99);
    // A test without rows is still kept as a test of the run.
    EXPECT_TRUE(back->tests[1].measurements.isEmpty());

    // A trend is picked by serial, test name and the row's full list of labels, and runs from
    // oldest to newest: 1.0 from the first run, then 1.004 from the one a year later.
    const auto points = reader.trend(first.scopeSerial, "Offset Accuracy", {"CH1", "1 mV/div"});
    ASSERT_TRUE(points) << reader.error().toStdString();
    ASSERT_EQ(points->size(), 2);
    EXPECT_EQ((*points)[0].start, first.start);
    EXPECT_EQ((*points)[0].measured, 1.0);
    EXPECT_EQ((*points)[1].measured, 1.004);
    EXPECT_EQ((*points)[1].low, 0.99);
    EXPECT_EQ((*points)[1].high, 1.01);
    // An unknown run id gives an empty optional, not a blank record.
    EXPECT_TRUE(reader.record(QStringLiteral("no-such-run")) == std::nullopt);
}

TEST_F(ScopeHistory, AnAsFoundAndAsLeftRunNamesItsPhasesAndATrendKeepsThemApart)
{
    // A run of its own before, then one whose test ran before and after the adjustment.
    RunRecord plain = sampleRecord();
    RunRecord phased = sampleRecord();
    phased.start = plain.start.addDays(365);
    // Both entries are copies of one test within a single run, so only the phase and the first
    // reading, 1.008 against 1.001, tell them apart.
    phased.tests = {phased.tests[0], phased.tests[0]};
    phased.tests[0].phase = QLatin1String(RecordTest::kAsFound);
    phased.tests[0].measurements[0].measured = 1.008;
    phased.tests[1].phase = QLatin1String(RecordTest::kAsLeft);
    phased.tests[1].measurements[0].measured = 1.001;
    {
        ResultStore store(ResultsDatabaseTarget());
        ASSERT_EQ(store.store(plain), ResultStore::Outcome::Stored);
        ASSERT_EQ(store.store(phased), ResultStore::Outcome::Stored);
    }
    const QString lines = listed(plain.scopeSerial).join('\n');
    // Matching both lines as one text also proves that as found comes directly before as left.
    // Both say FAIL because they are copies of the sample's first test with one reading changed in
    // each.
    EXPECT_TRUE(lines.contains("    FAIL     Offset Accuracy (as found)\n    FAIL     Offset Accuracy (as left)"))
        << lines.toStdString();
    ResultStore store(ResultsDatabaseTarget());
    ResultReader reader(store);
    // Without the last argument the trend takes runs without a phase and as-left readings, here
    // 1.0 and 1.001. With true it takes as-found readings alone, so the plain run adds no point
    // and 1.008 stands by itself.
    const auto asLeft = reader.trend(plain.scopeSerial, "Offset Accuracy", {"CH1", "1 mV/div"});
    const auto asFound = reader.trend(plain.scopeSerial, "Offset Accuracy", {"CH1", "1 mV/div"}, true);
    ASSERT_TRUE(asLeft && asFound) << reader.error().toStdString();
    // The item as it was left each time; the readings before the adjustment on a line of their own.
    ASSERT_EQ(asLeft->size(), 2);
    EXPECT_EQ((*asLeft)[0].measured, 1.0);
    EXPECT_EQ((*asLeft)[1].measured, 1.001);
    ASSERT_EQ(asFound->size(), 1);
    EXPECT_EQ((*asFound)[0].measured, 1.008);
}

} // namespace
