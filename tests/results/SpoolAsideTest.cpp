// Records the courier does not send are moved out of the way of those behind them, each said once.
#include "results/RecordJson.h"
#include "results/ResultSpool.h"
#include "results/ResultStore.h"
#include "results/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Gives a passing record under a new run id whose JSON grows with the number of rows. No serial is
// set, and start and end are the same moment.
RunRecord recordWithRows(int rows)
{
    RunRecord r;
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.start = QDateTime::currentDateTimeUtc();
    r.end = r.start;
    RecordTest test;
    test.name = QStringLiteral("Offset");
    test.verdict = QStringLiteral("PASS");
    for (int n = 0; n < rows; ++n) {
        RecordMeasurement m;
        m.labels = {QStringLiteral("CH 1"), QString::number(n)};
        m.measured = n;
        m.unit = QStringLiteral("V");
        m.verdict = QStringLiteral("PASS");
        // The 80 dots add bulk, so that a large file needs fewer rows.
        m.line = QStringLiteral(" CH 1    %1 mV/div ").arg(n) + QString(80, QLatin1Char('.'));
        test.measurements.append(m);
    }
    r.tests.append(test);
    return r;
}

// A failed ASSERT leaves this helper alone; the calling test runs on, with the failure recorded.
void writeAs(const QString &path, const RunRecord &record)
{
    QString error;
    ASSERT_TRUE(WriteWholeFile(path, RecordToJson(record), &error)) << error.toStdString();
}

} // namespace

// The large file comes first in the pass, so the small one is stored only if the pass goes on
// after setting a record aside.
TEST(SpoolAside, ARecordTooLargeToSendIsMovedAsideAndTheOneBehindItIsStored)
{
    QTemporaryDir folder;
    ResultSpool spool(folder.path());
    // Valid and under the reader's bound, but far more than the courier sends: about 59 MB.
    const qsizetype perRow = (RecordToJson(recordWithRows(1001)).size() - RecordToJson(recordWithRows(1)).size()) / 1000;
    // Subtracting the one-row size cancels the record's fixed part, leaving the bytes of one row.
    // At 300 bytes a row, 61865984 / 300 gives 206219 rows; the ten more make up for the division
    // rounding down.
    RunRecord big = recordWithRows(static_cast<int>(59LL * 1024 * 1024 / perRow) + 10);
    big.runId = QStringLiteral("00000000-0000-4000-8000-000000000001");   // first in the folder's order
    const QByteArray bytes = RecordToJson(big);
    ASSERT_GE(bytes.size(), 59LL * 1024 * 1024);
    // Both bounds matter: at or above the reader's limit, the file could be refused for another
    // reason than the one tested.
    ASSERT_LT(bytes.size(), ResultSpool::kMaxRecordBytes);
    QString error;
    ASSERT_TRUE(WriteWholeFile(spool.pathOf(big), bytes, &error));
    const RunRecord small = recordWithRows(3);
    writeAs(spool.pathOf(small), small);

    // The database lies in the spool's own folder, yet files() must come back empty below: it
    // lists records, not whatever is there.
    ResultStore store(DatabaseTarget::parse({}, QDir(folder.path()).filePath("results.sqlite")));
    const ResultSpool::Sent sent = spool.sendAll(store);
    EXPECT_EQ(sent.stored, 1) << store.error().toStdString();
    EXPECT_EQ(sent.waiting, 0);
    ASSERT_EQ(sent.setAside.size(), 1);
    EXPECT_TRUE(sent.setAside[0].contains(big.runId + ".json")) << sent.setAside[0].toStdString();
    EXPECT_TRUE(sent.setAside[0].contains("moved to")) << sent.setAside[0].toStdString();
    // Set aside means moved under its own name, so the record's data is kept.
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("aside/") + big.runId + ".json")));
    EXPECT_TRUE(spool.files().isEmpty());
    // Said once: the next pass has nothing left of it.
    EXPECT_TRUE(spool.sendAll(store).setAside.isEmpty());
}

// Two ways to break the naming rule: a file named with a UUID other than the one inside, and a
// file whose name does match its run id, where that id is no UUID.
TEST(SpoolAside, ARecordNotNamedAfterItsRunIdOrWithNoRunIdIsSetAsideWithANote)
{
    QTemporaryDir folder;
    ResultSpool spool(folder.path());
    RunRecord renamed = recordWithRows(2);
    writeAs(QDir(folder.path()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".json"), renamed);
    RunRecord noUuid = recordWithRows(2);
    noUuid.runId = QStringLiteral("run-7");
    writeAs(QDir(folder.path()).filePath("run-7.json"), noUuid);

    ResultStore store(DatabaseTarget::parse({}, QDir(folder.path()).filePath("results.sqlite")));
    const ResultSpool::Sent sent = spool.sendAll(store);
    EXPECT_EQ(sent.stored, 0);
    ASSERT_EQ(sent.setAside.size(), 2) << sent.setAside.join('\n').toStdString();
    for (const QString &line : sent.setAside)
        EXPECT_TRUE(line.contains("is not named after its run id")) << line.toStdString();
    EXPECT_TRUE(spool.files().isEmpty());
    EXPECT_EQ(QDir(folder.path() + "/aside").entryList({"*.json"}, QDir::Files).size(), 2);
    // These records have no serial, so one stored by mistake would be looked for under the null
    // string.
    EXPECT_TRUE(store.runsOfSerial(QString()).isEmpty());
}

TEST(FileErrors, AreSaidInTheOperatingSystemsOwnWords)
{
    // A full disk.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    // On Linux this device opens normally and fails writes with ENOSPC, which gives a full disk
    // without filling one.
    ASSERT_GE(full, 0);
    EXPECT_FALSE(WriteAllBytes(full, QByteArray(4096, 'x')));
    // Copied before the close, which may set errno itself.
    const int cause = errno;
    ::close(full);
    EXPECT_EQ(cause, ENOSPC);
    EXPECT_EQ(SystemErrorText(cause), "No space left on device");

    // A folder that is not there: the whole file's error names the path and the cause.
    QTemporaryDir home;
    QString error;
    // The missing folder is not created on the way; the write fails and says why.
    EXPECT_FALSE(WriteWholeFile(home.filePath("missing/record.json"), "{}", &error));
    EXPECT_TRUE(error.endsWith(": No such file or directory")) << error.toStdString();
    EXPECT_FALSE(error.contains("Unknown error")) << error.toStdString();
}
