// The processor time of a whole full sequence on the simulated bench with the virtual clock: start-up,
// the self calibration and the nine tests, every question answered affirmatively, no log.
#include "runner/FullSequence.h"
#include "program/MainProgram.h"
#include "core/MessageFlags.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"

#include <benchmark/benchmark.h>

namespace {

void fullSequence(benchmark::State &state, const char *profile, int autoAnswer)
{
    for (auto _ : state) {
        BenchStation b{QLatin1String(profile)};
        b.op().setRule([](const ScriptedOperator::Question &q) {
            return q.text.startsWith(QLatin1String("Logging has not been selected")) ? MessageFlags::No : 0;
        });
        RegisterTests(b.station());
        FormLoad(b.station(), {});
        if (autoAnswer != 0)
            b.op().queueAnswer(autoAnswer);
        FormActivate(b.station());
        FSeq(b.station());
        if (b.op().questions().last().text != QLatin1String("Full Sequence Passed."))
            state.SkipWithError("the full sequence did not pass");
    }
}

void BM_FullSequenceAutomatic(benchmark::State &state)
{
    fullSequence(state, "auto", MessageFlags::Yes);
}
BENCHMARK(BM_FullSequenceAutomatic)->Unit(benchmark::kMillisecond);

void BM_FullSequenceManual(benchmark::State &state)
{
    fullSequence(state, "manual", 0);
}
BENCHMARK(BM_FullSequenceManual)->Unit(benchmark::kMillisecond);

// A non-A model takes the sample-rate test's longest path: a 10 ms delay on a 1000-point record.
void BM_FullSequenceNonAModel(benchmark::State &state)
{
    fullSequence(state, "tds420", MessageFlags::Yes);
}
BENCHMARK(BM_FullSequenceNonAModel)->Unit(benchmark::kMillisecond);

} // namespace
