/*
 * Applies a calibrator level equal to the channel's offset and grades the mean reading against it.
 * Offset runs MeasureStep through kSteps in order on each channel, one row a step; the order
 * matters because a step without an acquisition command keeps the mode of the step before. The
 * calibrator is reset after a channel's last step. A stop, seen in TestAborted or a false
 * ConnectSignal, ends the loop, and finish then closes the test.
 */
#include "verification/OffsetAccuracy.h"

#include "bus/DeviceMessaging.h"
#include "equipment/Calibrator.h"
#include "core/Format.h"
#include "station/Station.h"
#include "runner/TestFrame.h"
#include "scope/ScopeControl.h"
#include "verification/ProcedureSteps.h"
#include "station/Roster.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QStringList>

#include <array>
#include <optional>

namespace {

constexpr int kTestNumber = 1;
const char *const kSubtitle = "Test ACQ / 1 of 4";
const char *const kHeader =
    "CHANNEL  VERT SCALE   OFFSET/DC VOLT      LIMITS           MEASURED    PASS/FAIL";
// Above this the oscilloscope had no valid measurement.
constexpr float kNoMeasurement = 100000.0f;

struct OffsetStep
{
    float scale;          // V/div
    float offset;         // offset and calibrator voltage, V
    float constantTerm;   // V
    float settle;         // s
    const char *acquire;  // acquisition command before the step, nullptr: keep the mode
};

// The last step stays in the second one's HIR mode, and the first step puts the next channel back
// to SAM.
const std::array<OffsetStep, 3> kSteps{{
    {0.001f, 1.0f, 0.0009f, 7.0f, "ACQ:MOD SAM"},
    {0.1f, 10.0f, 0.015f, 1.0f, "ACQ:MOD HIR"},
    {1.0f, 99.9f, 0.15f, 3.0f, nullptr},
}};

// At 1 mV/div and 1 V this is 0.004 + 0.0001 + 0.0009 = 0.005 V, so the limits are 0.995 V and
// 1.005 V. At 1 V/div and 99.9 V it is 0.3996 + 0.1 + 0.15 = 0.6496 V.
float Tolerance(const OffsetStep &step)
{
    return step.offset * 0.004f + step.scale * 0.1f + step.constantTerm;
}

ResultRow OffsetRow(int n, const OffsetStep &step, float tol, float measured)
{
    // Negated, the tolerance counts as absolute volts around the offset.
    const float low = LowerLimit(step.offset, -tol);
    const float high = UpperLimit(step.offset, -tol);
    const QString columns = QStringLiteral(" ") + ChannelLabel(n) + FormatEng(step.scale, QStringLiteral("V"), 5)
        + QStringLiteral("/div") + FormatEng(step.offset, QStringLiteral("V"), 705) + FormatNumber(low, 405)
        + QStringLiteral(" - ") + FormatEng(high, QStringLiteral("V"), 105)
        + FormatEng(measured, QStringLiteral("V"), 405) + QStringLiteral("     ");
    return {columns, GradeRow(step.offset, -tol, 0, measured)};
}

// Measures one step; false when the operator stopped the test at the calibrator setting.
bool MeasureStep(Station &station, TestOutcome &outcome, int n, size_t stepIndex)
{
    const int scope = station.scope.ScopeDevice;
    const OffsetStep &step = kSteps[stepIndex];
    const QString c = ChannelName(n);
    if (step.acquire)
        DevWrite(station, scope, QLatin1String(step.acquire));
    const float tol = Tolerance(step);
    DevWrite(station, scope, c + QStringLiteral(":SCA") + NumberText(step.scale) + QStringLiteral(";OFFS ")
                                 + NumberText(step.offset) + QStringLiteral(";BAN TWE"));
    // The new scale and offset have to be in place before the calibrator level changes.
    DevWaitOpc(station, 13);
    SetCalibrator(station, step.offset, QStringLiteral("V"), 0);
    // A step stopped here writes no row, and the false return makes Offset leave its loop.
    if (station.tests.TestAborted)
        return false;
    // Without a calibrator on the roster these waits are skipped, and the first step stays in
    // sample mode.
    if (station.roster.CalibratorDevice != 0) {
        // The most sensitive step turns to averaging only after three seconds, which keeps the
        // level's first movement out of the average. Its 7 s settle time follows, 10 s in all.
        if (stepIndex == 0) {
            Pause(station, 3);
            DevWrite(station, scope, QStringLiteral("ACQ:MOD AVE"));
        }
        Pause(station, step.settle);
    }
    const std::optional<ScopeReading> reading =
        QueryMeasured(station, QStringLiteral("MEASU:MEAS1:VAL?"), VoltsPerDivision(step.scale));
    // A missing measurement is not filtered: the reply's number is compared unchanged and fails the row.
    float measured = ComparedValue(reading);
    // Ten divisions lie below the lower limit at each scale, so the row still fails: 0.01 V
    // against 0.995 V, 1 V against 9.935 V, 10 V against 99.2504 V.
    if (measured > kNoMeasurement)
        measured = step.scale * 10.0f;
    const ResultRow row = OffsetRow(n, step, tol, measured);
    RecordMeasurement numbers =
        RowNumbers({ChannelLabel(n), FormatEng(step.scale, QStringLiteral("V"), 5) + QStringLiteral("/div"),
                    FormatEng(step.offset, QStringLiteral("V"), 705)},
                   row.graded, QStringLiteral("V"));
    // The reading is the calibrator's level as the offset sets it.
    numbers.reference = ReadingOf(kCalibratorDcLevel, {DecimalOf(step.offset)}, {ResolutionOf(reading)});
    outcome.writeRow(station, QLatin1String(kSubtitle), QLatin1String(kHeader), row, numbers);
    return true;
}

} // namespace

void Offset(Station &station)
{
    TestOutcome outcome;
    if (!OpenTest(station, kTestNumber, QLatin1String(kSubtitle),
                  {QStringLiteral("DIS:GRA FRA"), QStringLiteral("HOR:MAI:SCA 1e-3"), QStringLiteral("TRIG:MAIN:EDGE:SOU LINE"),
                   QStringLiteral("MEASU:MEAS1:TYP MEAN;STATE ON"), QStringLiteral("MEASU:METH MINM")},
                  QStringLiteral("CH1,CALIB"), CalibratorConnectText(station)))
        return;
    const int scope = station.scope.ScopeDevice;
    const int channels = TestChannelCount(station);
    for (int n = 1; n <= channels; ++n) {
        const QString c = ChannelName(n);
        if (n > 1) {
            DevWrite(station, scope, QStringLiteral("SEL:") + c + QStringLiteral(" ON"));
            DevWrite(station, scope, QStringLiteral("MEASU:MEAS1:SOU ") + c + QStringLiteral(";STATE ON"));
            const QString prompt =
                QStringLiteral("Move the signal to ") + ChannelLabel(n).trimmed() + QStringLiteral(".");
            if (!ConnectSignal(station, c + QStringLiteral(",CALIB"), prompt))
                break;
            PrintScreen(station, QString());
        }
        bool stopped = false;
        for (size_t i = 0; i < kSteps.size() && !stopped; ++i)
            stopped = !MeasureStep(station, outcome, n, i);
        if (stopped) {
            // Stopping must not leave up to 100 V on the calibrator's output until the next test.
            if (station.roster.CalibratorDevice != 0)
                ResetCalibrator(station);
            break;
        }
        // Takes the last step's 99.9 V off before the signal is moved to the next channel.
        ResetCalibrator(station);
        if (station.tests.TestAborted)
            break;
        DevWrite(station, scope, QStringLiteral("SEL:") + c + QStringLiteral(" OFF"));
    }
    outcome.finish(station, kTestNumber);
}
