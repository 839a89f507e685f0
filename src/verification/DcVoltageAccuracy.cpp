/*
 * Applies +0.35 V and then -0.35 V to each channel and grades the difference of the two averaged
 * readings, so a constant offset in the channel cancels out. Gain opens the test with channel 1
 * connected; later channels are switched on, made the measurement source and connected in the
 * loop. Each channel gives one row in the shared outcome, then the calibrator is reset and the
 * channel switched off. A stop shows in TestAborted or in a false return from ConnectSignal, and
 * no further channel is measured.
 */
#include "verification/DcVoltageAccuracy.h"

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

#include <QList>
#include <QStringList>

#include <optional>

namespace {

constexpr int kTestNumber = 2;
const char *const kSubtitle = "Test ACQ / 2 of 4";
const char *const kHeader =
    "CHANNEL         DC VOLTAGE           LIMITS            MEASURED        PASS/FAIL";
constexpr float kApplied = 0.35f;
// In volts around the 0.7 V difference, so the limits are 0.6792 V and 0.7208 V.
constexpr float kTolerance = -0.0208f; // absolute
constexpr float kNominal = 2 * kApplied;
constexpr double kVoltsPerDivision = 0.1;
// A difference above this comes from an invalid reading.
constexpr float kInvalidDifference = 10000.0f;

ResultRow GainRow(int n, float measured)
{
    const float low = LowerLimit(kNominal, kTolerance);
    const float high = UpperLimit(kNominal, kTolerance);
    const QString columns = QStringLiteral(" ") + ChannelLabel(n) + QString(9, QLatin1Char(' ')) + QStringLiteral("±")
        + FormatEng(kApplied, QStringLiteral("V"), 104).trimmed() + FormatEng(low, QString(), 11.1f)
        + QStringLiteral("-") + FormatEng(high, QStringLiteral("V"), 3.1f) + FormatEng(measured, QStringLiteral("V"), 704)
        + QString(10, QLatin1Char(' '));
    return {columns, GradeRow(kNominal, kTolerance, 0, measured)};
}

// One averaged reading of the level the calibrator applies.
std::optional<ScopeReading> AveragedReading(Station &station)
{
    const int scope = station.scope.ScopeDevice;
    // With a calibrator on the roster, its new level gets a second before averaging starts.
    if (station.roster.CalibratorDevice != 0)
        Pause(station, 1);
    DevWrite(station, scope, QStringLiteral("ACQ:MODE AVE"));
    Pause(station, 3);
    // The set-up leaves the channel at the 100 mV/div the reset gives it.
    const std::optional<ScopeReading> reading =
        QueryMeasured(station, QStringLiteral("MEASU:MEAS1:VAL?"), VoltsPerDivision(kVoltsPerDivision));
    // Back in sample mode, the next level starts its own averaging instead of continuing this one.
    DevWrite(station, scope, QStringLiteral("ACQ:MODE SAM"));
    return reading;
}

} // namespace

void Gain(Station &station)
{
    TestOutcome outcome;
    if (!OpenTest(station, kTestNumber, QLatin1String(kSubtitle),
                  {QStringLiteral("DIS:GRA FRA"), QStringLiteral("TRIG:MAIN:EDGE:SOU LINE"),
                   QStringLiteral("MEASU:MEAS1:TYP MEAN;STATE ON"), QStringLiteral("MEASU:METH MINM")},
                  QStringLiteral("CALIB,CH1"), CalibratorConnectText(station)))
        return;
    const int scope = station.scope.ScopeDevice;
    const int channels = TestChannelCount(station);
    for (int n = 1; n <= channels; ++n) {
        const QString c = ChannelName(n);
        if (n > 1) {
            DevWrite(station, scope, QStringLiteral("SEL:") + c + QStringLiteral(" ON"));
            DevWrite(station, scope, QStringLiteral("MEASU:MEAS1:SOU ") + c + QStringLiteral(";STATE ON"));
            DevWaitOpc(station, 13);
            // The label keeps its trailing blanks here.
            const QString prompt = QStringLiteral("Move the signal to ") + ChannelLabel(n) + QStringLiteral(".");
            if (!ConnectSignal(station, QStringLiteral("CALIB,") + c, prompt))
                break;
        }
        float readings[2] = {0, 0};
        QList<std::optional<Resolution>> resolutions;
        bool stopped = false;
        // The positive level comes first, so a good channel gives 0.35 - (-0.35) = 0.70 V. With an
        // offset of 0.01 V it reads 0.36 V and -0.34 V, still 0.70 V apart.
        for (int i = 0; i < 2 && !stopped; ++i) {
            SetCalibrator(station, i == 0 ? kApplied : -kApplied, QStringLiteral("V"), 0);
            stopped = station.tests.TestAborted;
            if (!stopped) {
                const std::optional<ScopeReading> reading = AveragedReading(station);
                // A missing measurement is compared as the reply gave it (the difference then fails).
                readings[i] = ComparedValue(reading);
                resolutions.append(ResolutionOf(reading));
            }
        }
        if (stopped) {
            // A stop on the first channel leaves no row to grade, so the test closes without a
            // verdict; on a later channel the rows already written decide the outcome.
            if (n == 1) {
                EndOfTest(station, -1, TestResult::NoVerdict);
                return;
            }
            break;
        }
        // The difference of the two readings: a reading that did not follow the negative level fails.
        float measured = readings[0] - readings[1];
        // Only a large positive difference is replaced: 9.9E37 as the first reading becomes 0 V,
        // which is outside the limits. As the second reading it makes the difference hugely
        // negative, which fails as it is.
        if (measured > kInvalidDifference)
            measured = 0;
        const ResultRow row = GainRow(n, measured);
        RecordMeasurement numbers =
            RowNumbers({ChannelLabel(n), QStringLiteral("±") + FormatEng(kApplied, QStringLiteral("V"), 104)},
                       row.graded, QStringLiteral("V"));
        // The difference of the readings at the calibrator's two levels.
        numbers.reference = ReadingOf(kCalibratorDcLevel, {DecimalOf(kApplied), -DecimalOf(kApplied)}, resolutions);
        numbers.reference.difference = true;
        outcome.writeRow(station, QLatin1String(kSubtitle), QLatin1String(kHeader), row, numbers);
        ResetCalibrator(station);
        if (station.tests.TestAborted)
            break;
        DevWrite(station, scope, QStringLiteral("SEL:") + c + QStringLiteral(" OFF"));
    }
    EndOfTest(station, kTestNumber, outcome.value());
}
