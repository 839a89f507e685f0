// The nine procedures reading the oscilloscope: on the whole simulated bench (after start-up and the
// operator's Yes to automatic mode), the scope is swapped for a scripted one whose replies to every
// query are the input's parts after the first byte, which chooses the procedure.
#include "FuzzSupport.h"
#include "ScriptedScope.h"

#include "program/MainProgram.h"
#include "support/BenchStation.h"
#include "verification/AnalogBandwidth.h"
#include "verification/ChannelDelay.h"
#include "verification/DcVoltageAccuracy.h"
#include "verification/DeltaTime.h"
#include "verification/OffsetAccuracy.h"
#include "verification/ProbeCompensator.h"
#include "verification/SampleRate.h"
#include "verification/TriggerLevel.h"
#include "verification/TriggerSensitivity.h"

namespace {

constexpr int kMostReplies = 256;
constexpr int kYes = 6;

using Procedure = void (*)(Station &);
const Procedure kProcedures[] = {Offset, Gain, BandWidth, DelayChannels, DeltaTime,
                                 SampleRate, TrigLvl, TrigSensitivity, ProbeComp};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const Procedure procedure = kProcedures[data[0] % std::size(kProcedures)];
    BenchStation b;
    try {
        FormLoad(b.station(), {});
        b.op().queueAnswer(kYes);
        FormActivate(b.station());
        const int scope = b.bench().address(QStringLiteral("Scope"));
        b.bus().attach(scope, std::make_shared<ScriptedScope>(Fuzz::parts(Fuzz::bytes(data + 1, size - 1), kMostReplies)));
        procedure(b.station());
    } catch (const ProgramEnded &) {
    }
    return 0;
}
