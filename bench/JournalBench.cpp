// The run's journal: the cost of one row appended and made durable (fdatasync), and of a whole full
// sequence on the simulated bench with its journal against the same sequence without one. Both write to
// a temporary folder on the disk the data folder would be on (TMPDIR to choose another).
#include "BenchSequence.h"
#include "results/RecordJson.h"
#include "results/ResultSpool.h"
#include "results/ResultStore.h"
#include "results/RunJournalFile.h"
#include "results/WholeFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <QDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

RecordMeasurement typicalRow()
{
    RecordMeasurement m;
    m.labels = {QStringLiteral("CH 1"), QStringLiteral("1 mV/div"), QStringLiteral("1 V")};
    m.kind = LimitKind::TwoSided;
    m.low = 0.995;
    m.high = 1.005;
    m.nominal = 1.0;
    m.measured = 1.0001;
    m.unit = QStringLiteral("V");
    m.verdict = QStringLiteral("PASS");
    m.line = QStringLiteral(" CH 1      1 mV/div      1.0000 V    0.9950 -  1.0050 V    1.0001 V       PASS");
    m.budget = {{QStringLiteral("calibrator DC voltage at 1.0000 V"), QStringLiteral("rectangular"), 0.000121},
                {QStringLiteral("scope resolution"), QStringLiteral("rectangular"), 0.0000289}};
    m.uncertainty = 0.00025;
    m.tur = 21.6;
    m.conforms = true;
    return m;
}

void BM_JournalRow(benchmark::State &state)
{
    QTemporaryDir folder;
    RunRecord record;
    record.runId = QStringLiteral("6f1d8c9e-2b0a-4c4e-9d53-0c1f5e8a7b21");
    const std::unique_ptr<RunJournalFile> journal = RunJournalFile::open(folder.path(), record, {});
    RecordTest test;
    test.name = QStringLiteral("Offset");
    journal->testBegun(test);
    const RecordMeasurement row = typicalRow();
    for (auto _ : state)
        journal->row(row);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JournalRow)->Unit(benchmark::kMillisecond)->UseRealTime();

void fullSequence(benchmark::State &state, bool journaled)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        BenchStation b{QStringLiteral("auto")};
        if (journaled)
            b.station().results.setJournal([&folder](const RunRecord &record) -> std::unique_ptr<RunJournal> {
                return RunJournalFile::open(folder.path(), record, {});
            });
        if (!RunAutomaticFullSequence(b))
            state.SkipWithError("the full sequence did not pass");
    }
}

void BM_FullSequenceWithoutJournal(benchmark::State &state)
{
    fullSequence(state, false);
}
BENCHMARK(BM_FullSequenceWithoutJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullSequenceJournaled(benchmark::State &state)
{
    fullSequence(state, true);
}
BENCHMARK(BM_FullSequenceJournaled)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

// The peak resident kilobytes of the program started at start-up with the spool as it is (--run
// ShowTestStatus: the courier sends the spool and the program waits for it), from the kernel's account.
long programPeakKilobytes(const QString &home)
{
    const QByteArray config = QFile::encodeName(QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/config"));
    const QByteArray data = QFile::encodeName(QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/data"));
    QByteArray platform("QT_QPA_PLATFORM=offscreen");
    QByteArray path = QByteArray("PATH=") + qgetenv("PATH");
    char *environment[] = {const_cast<char *>(config.constData()), const_cast<char *>(data.constData()),
                           platform.data(), path.data(), nullptr};
    char program[] = OSVANTI_PV_BINARY;
    char console[] = "--console";
    char yes[] = "--yes";
    char run[] = "--run";
    char command[] = "ShowTestStatus";
    char *arguments[] = {program, console, yes, run, command, nullptr};
    // Everything the child needs is made before the fork: it only redirects and execs.
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(program, arguments, environment);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    return child > 0 && ::wait4(child, &status, 0, &usage) == child ? usage.ru_maxrss : 0;
}

// The courier's memory for the largest record it sends: the program's peak with that record in the spool
// over its peak with none, over the record's size (counter peak_over_size; budget under 4).
void BM_SpoolSendLargestRecord(benchmark::State &state)
{
    RunRecord record;
    record.runId = QStringLiteral("6f1d8c9e-2b0a-4c4e-9d53-0c1f5e8a7b21");
    RecordTest test;
    test.name = QStringLiteral("Offset");
    const RecordMeasurement row = typicalRow();
    // Just under the bound: the rows of a thousand, scaled.
    for (int n = 0; n < 1000; ++n)
        test.measurements.append(row);
    record.tests.append(test);
    const qsizetype perThousand = RecordToJson(record).size();
    const qsizetype rows = 1000 * (ResultSpool::kMaxSentBytes * 19 / 20) / perThousand;
    record.tests.clear();
    test.measurements.clear();
    for (qsizetype n = 0; n < rows; ++n)
        test.measurements.append(row);
    record.tests.append(test);
    const QByteArray bytes = RecordToJson(record);
    double ratio = 0;
    for (auto _ : state) {
        QTemporaryDir empty;
        const long without = programPeakKilobytes(empty.path());
        QTemporaryDir home;
        ResultSpool spool(home.filePath(QStringLiteral("data/Osvanti PV/spool")));
        QDir().mkpath(home.filePath(QStringLiteral("data/Osvanti PV/spool")));
        QString error;
        WriteWholeFile(spool.pathOf(record), bytes, &error);
        const long with = programPeakKilobytes(home.path());
        if (!spool.files().isEmpty()) {
            state.SkipWithError("the record was not sent");
            break;
        }
        ratio = static_cast<double>(with - without) * 1024.0 / static_cast<double>(bytes.size());
    }
    state.counters["record_mb"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    state.counters["peak_over_size"] = ratio;
}
BENCHMARK(BM_SpoolSendLargestRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
