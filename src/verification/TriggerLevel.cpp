/*
 * Feeds 0.3 V DC to CH1, has the oscilloscope set its own trigger level, and grades the level it
 * reports, for the main and then the delayed trigger on both slopes. TrigLvl drives the sequence
 * from kRows, and LevelRow turns each level into a formatted, graded row. The outcome gathers
 * across the rows and is handed over when the test is closed, after the calibrator has been reset.
 */
#include "verification/TriggerLevel.h"

#include "bus/DeviceMessaging.h"
#include "equipment/Calibrator.h"
#include "core/Format.h"
#include "station/Station.h"
#include "runner/TestFrame.h"
#include "verification/ProcedureSteps.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QStringList>

#include <array>
#include <optional>

namespace {

constexpr int kTestNumber = 7;
const char *const kSubtitle = "Test Trig / 1 of 2";
constexpr float kLevel = 0.3f;
constexpr double kVoltsPerDivision = 0.05;   // CH1:SCA of the set-up: the level is read at it
// In volts: 0.3 * 0.02 = 0.006, plus 0.01, 0.0015 and 0.005, gives 0.0225.
constexpr float kTolerance = kLevel * 0.02f + 0.01f + 0.0015f + 0.005f;

struct TriggerRow
{
    const char *system; // command prefix
    const char *name;   // shown in the row
    const char *slope;  // slope keyword
    const char *sign;   // shown before the limits
};

// The main rows must stay first: the loop switches to the delayed sweep at the first DEL row and
// does not switch back.
const std::array<TriggerRow, 4> kRows{{
    {"MAI", "MAIN   ", "RIS", "+"},
    {"MAI", "MAIN   ", "FALL", "-"},
    {"DEL", "DELAYED", "RIS", "+"},
    {"DEL", "DELAYED", "FALL", "-"},
}};

QString Header()
{
    return QStringLiteral("TRIG SYSTEM    SLOPE           LIMITS         LEVEL MEASURED @")
        + FormatEng(kLevel, QStringLiteral("V"), 4) + QStringLiteral("  PASS/FAIL");
}

ResultRow LevelRow(const TriggerRow &r, float level)
{
    // The shown limits are 0.2775 and 0.3225 V, the same as LowerLimit/UpperLimit(0.3, -0.0225).
    const float low = LowerLimit(kLevel, -kTolerance);
    const float high = UpperLimit(kLevel, -kTolerance);
    const QString columns = QStringLiteral("  ") + QLatin1String(r.name) + QString(8, QLatin1Char(' ')) + QLatin1String(r.sign)
        + FormatEng(low, QString(), 1004) + QStringLiteral("-") + FormatEng(high, QStringLiteral("V"), 204)
        + FormatEng(level, QStringLiteral("V"), 1003) + QString(14, QLatin1Char(' '));
    // Grading takes the same level and tolerance as the printed limits, so both must change
    // together.
    return {columns, GradeRow(kLevel, -kTolerance, 0, level)};
}

} // namespace

void TrigLvl(Station &station)
{
    TestOutcome outcome;
    // The .05 in CH1:SCA must match kVoltsPerDivision, which only describes the scale and does not
    // set it.
    if (!OpenTest(station, kTestNumber, QLatin1String(kSubtitle),
                  {QStringLiteral("DIS:GRA FRA"), QStringLiteral("CH1:SCA .05"), QStringLiteral("HOR:DEL:MOD TRIGA"),
                   QStringLiteral("ACQ:MODE HIR")},
                  QStringLiteral("CH1,CALIB"), CalibratorConnectText(station)))
        return;
    const int scope = station.scope.ScopeDevice;
    SetCalibrator(station, kLevel, QStringLiteral("V"), 0);
    // An abort here comes before any row is graded, so the test closes with no verdict.
    if (station.tests.TestAborted) {
        EndOfTest(station, -1, TestResult::NoVerdict);
        return;
    }
    for (const TriggerRow &r : kRows) {
        const QString prefix = QLatin1String(r.system);
        if (prefix == QLatin1String("DEL"))
            DevWrite(station, scope, QStringLiteral("HOR:MODE DELAYED"));
        // The slope goes out before SETL, so the level is set with the row's own slope selected.
        DevWrite(station, scope, QStringLiteral("TRIG:") + prefix + QStringLiteral(":EDGE:SLOP ") + QLatin1String(r.slope));
        DevWrite(station, scope, QStringLiteral("TRIG:") + prefix + QStringLiteral(" SETL"));
        // The wait and the pause keep the query from reading a level that SETL has not settled
        // yet.
        DevWaitOpc(station, 13);
        Pause(station, 2);
        const std::optional<ScopeReading> reading =
            QueryMeasured(station, QStringLiteral("TRIG:") + prefix + QStringLiteral(":LEV?"), VoltsPerDivision(kVoltsPerDivision));
        // A missing measurement is not filtered: the reply's number is compared unchanged and fails the row.
        const float level = ComparedValue(reading);
        // A reply without a number arrives as 0 V, below the 0.2775 V limit, and 9.9E37 lies far
        // above 0.3225 V.
        const ResultRow row = LevelRow(r, level);
        RecordMeasurement numbers =
            RowNumbers({QLatin1String(r.name), QLatin1String(r.sign)}, row.graded, QStringLiteral("V"));
        // The level the trigger settles on is the calibrator's.
        numbers.reference = ReadingOf(kCalibratorDcLevel, {DecimalOf(kLevel)}, {ResolutionOf(reading)});
        // Writing comes before the abort check, so a row already measured is still recorded.
        outcome.writeRow(station, QLatin1String(kSubtitle), Header(), row, numbers);
        if (station.tests.TestAborted)
            break;
    }
    // Reached after the last row and after an abort in the loop, so either way the source is reset
    // and the rows so far give the outcome.
    ResetCalibrator(station);
    EndOfTest(station, kTestNumber, outcome.value());
}
