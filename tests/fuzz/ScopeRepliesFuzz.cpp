// The oscilloscope's replies as the program reads them: identification, firmware, the numbers the
// procedures read and grade, self calibration. An instrument at the scope's address answers each query
// with the next part of the input.
#include "FuzzSupport.h"
#include "ScriptedScope.h"

#include "station/EndProgram.h"
#include "core/Format.h"
#include "scope/ScopeControl.h"
#include "scope/SelfCalibration.h"
#include "support/SimStation.h"
#include "verification/ProcedureSteps.h"
#include "station/ScopeState.h"

namespace {

constexpr int kMostReplies = 16;
constexpr int kScopeAddress = 1;

void gradeReading(float value)
{
    NumberText(value);
    FormatNumber(value, 5.3f);
    FormatEng(value, QStringLiteral("V"), 4.1f);
    GradeRow(1.0f, 0.02f, 0, value).verdictText();
}

void readNumbers(Station &station)
{
    ReplyNumber(ReadScopeFirmware(station));
    gradeReading(ComparedValue(QueryMeasured(station, QStringLiteral("MEASU:MEAS1:VAL?"))));
    if (const std::optional<double> measured = MeasuredValue(QueryMeasured(station, QStringLiteral("MEASU:IMM:VAL?"))))
        NumberTextDouble(*measured);
    gradeReading(static_cast<float>(
        MeasuredValue(QueryMeasured(station, QStringLiteral("CURS:VBA:POSITION1?"), VoltsPerDivision(0.1))).value_or(0.0)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SimStation sim;
    ScriptedScope::attachAsScope(sim, kScopeAddress, Fuzz::parts(Fuzz::bytes(data, size), kMostReplies));
    Station &station = sim.station();
    try {
        IdentifyScope(station);
    } catch (const ProgramEnded &) {
        // An oscilloscope the program does not support ends it, as it should.
        return 0;
    }
    readNumbers(station);
    try {
        SelfCal(station, QStringLiteral("60"));
    } catch (const ProgramEnded &) {
        return 0;
    }
    return 0;
}
