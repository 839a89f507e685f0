#pragma once

// The automatic full sequence on the simulated bench as the benchmarks run it: start-up, the self
// calibration and the nine tests, every question answered affirmatively, no log.
#include "core/MessageFlags.h"
#include "program/MainProgram.h"
#include "runner/FullSequence.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"

// True when it ended "Full Sequence Passed.".
inline bool RunAutomaticFullSequence(BenchStation &b)
{
    b.op().setRule([](const ScriptedOperator::Question &q) {
        return q.text.startsWith(QLatin1String("Logging has not been selected")) ? MessageFlags::No : 0;
    });
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    b.op().queueAnswer(MessageFlags::Yes);
    FormActivate(b.station());
    FSeq(b.station());
    return b.op().questions().last().text == QLatin1String("Full Sequence Passed.");
}
