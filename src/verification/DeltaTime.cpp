/*
 * Measures the marker period on CH1 and grades it as a single row. DeltaTime picks the settings
 * for the oscilloscope's family, checks the source at a slower sweep, and only then goes to the
 * measuring scale with averaging. ConnectMarkers is handed to OpenTest as the connection step, so
 * the markers are set up before the source check. One settings entry feeds the commands, the
 * prompt, the tolerance and the row, so its values have to agree with each other.
 */
#include "verification/DeltaTime.h"

#include "bus/DeviceMessaging.h"
#include "equipment/Calibrator.h"
#include "core/Format.h"
#include "station/Station.h"
#include "runner/TestFrame.h"
#include "scope/ScopeControl.h"
#include "scope/SourceVerification.h"
#include "verification/ProcedureSteps.h"
#include "station/Roster.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QString>

#include <array>
#include <optional>

namespace {

constexpr int kTestNumber = 5;
const char *const kSubtitle = "Timebase / 1 of 2";
const char *const kHeader = "HOR SCALE     TIME MARKERS       LIMITS           MEASURED             PASS/FAIL";

struct TimebaseSettings
{
    const char *initialScale; // horizontal scale text while the source is checked
    float measuringScale;     // s/div
    float markerPeriod;       // s
    // Has to match markerPeriod: 50 ns is 20 MHz and 10 ns is 100 MHz.
    float markerFrequency;    // MHz, for the source check
};

// Index 1: the A models, 0: the others.
const std::array<TimebaseSettings, 2> kFamilies{{
    {"20E-9", 5e-9f, 50e-9f, 20.0f},
    {"5E-9", 2e-9f, 10e-9f, 100.0f},
}};

// Frequency tolerance of the source check, 10 %: negative so the operator corrects even with a generator.
constexpr float kMarkerFrequencyTolerance = -10.0f;

// In seconds: a share of the period, a fixed 0.3 ns and a fiftieth of a division. At 5 ns/div with
// 50 ns markers that is 0.0075 + 0.3 + 0.1 = 0.4075 ns; at 2 ns/div with 10 ns markers it is
// 0.0015 + 0.3 + 0.04 = 0.3415 ns.
float Tolerance(const TimebaseSettings &s)
{
    return s.markerPeriod * 0.00015f + 3e-10f + s.measuringScale / 50.0f;
}

ResultRow DeltaTimeRow(const TimebaseSettings &s, float tol, float measured)
{
    // The minus sign marks the tolerance as absolute: 0.4075 ns around 50 ns gives 49.5925 ns and
    // 50.4075 ns.
    const float low = LowerLimit(s.markerPeriod, -tol);
    const float high = UpperLimit(s.markerPeriod, -tol);
    const QString columns = FormatEng(s.measuringScale, QStringLiteral("s/div"), 2) + FormatEng(s.markerPeriod, QStringLiteral("s"), 11)
        + FormatEng(low, QString(), 6.4f) + QStringLiteral("-") + FormatEng(high, QStringLiteral("s"), 3.4f)
        + FormatEng(measured, QStringLiteral("s"), 5.4f) + QString(13, QLatin1Char(' '));
    return {columns, GradeRow(s.markerPeriod, -tol, 0, measured)};
}

// Markers to CH1: routed from the calibration generator, or connected by the operator. False when stopped.
bool ConnectMarkers(Station &station, const TimebaseSettings &s)
{
    const QString prompt = QStringLiteral("Connect the a Time Mark Generator to CH 1.") + QLatin1Char('\n')
        + QStringLiteral("Set it to") + FormatEng(s.markerPeriod, QStringLiteral("s"), 2) + QStringLiteral(".");
    if (!ConnectSignal(station, QStringLiteral("CH1,CG"), prompt))
        return false;
    // Only an automatic run with a generator on the roster programs the markers here; otherwise
    // the period has to be set as the prompt says.
    if (station.tests.AutoMode && station.roster.CalGenDevice != 0)
        DevWrite(station, station.roster.CalGenDevice,
                 QStringLiteral("MODE MKRS;U/D") + NumberText(s.markerPeriod) + QStringLiteral(";OUT ON"));
    return true;
}

} // namespace

void DeltaTime(Station &station)
{
    const bool aModel = IsASeries(station.scope.ScopeType);
    const TimebaseSettings &s = kFamilies[aModel ? 1 : 0];
    const float tol = Tolerance(s);
    TestOutcome outcome;
    if (!OpenTest(station, kTestNumber, QLatin1String(kSubtitle),
                  {QStringLiteral("DIS:GRA FRA"), QStringLiteral("CH1:IMP FIF;SCA .5;POS -1.5"),
                   QStringLiteral("TRIG:MAI:LEV .5"), QStringLiteral("HOR:MAI:SCA ") + QLatin1String(s.initialScale)},
                  [&]() { return ConnectMarkers(station, s); }))
        return;
    const int scope = station.scope.ScopeDevice;
    VerifySource(station, scope, s.markerFrequency, kMarkerFrequencyTolerance, 0, 0);
    // No row has been written yet, so a stop during the source check closes the test without a
    // verdict.
    if (station.tests.TestAborted) {
        EndOfTest(station, -1, TestResult::NoVerdict);
        return;
    }
    if (!aModel)
        DevWrite(station, scope, QStringLiteral("HOR:RECO 1000"));
    SendSetup(station, {QStringLiteral("HOR:MAI:SCA") + NumberText(s.measuringScale),
                        QStringLiteral("MEASU:METH MINM;MEAS1:TYP PERI;STATE ON"),
                        QStringLiteral("ACQ:MOD AVE;NUMAV 8")});
    // The eight averages need time to build up at the new scale; a query sent at once could read
    // an unfinished average.
    Pause(station, 3);
    const std::optional<ScopeReading> reading =
        QueryMeasured(station, QStringLiteral("MEASU:MEAS1:VAL?"), SecondsPerDivision(s.measuringScale));
    // An invalid reading (9.9E37, empty) is compared as it is and fails the row.
    const float measured = ComparedValue(reading);
    const ResultRow row = DeltaTimeRow(s, tol, measured);
    RecordMeasurement numbers = RowNumbers({FormatEng(s.measuringScale, QStringLiteral("s/div"), 2),
                                            FormatEng(s.markerPeriod, QStringLiteral("s"), 11)},
                                           row.graded, QStringLiteral("s"));
    // The period measured is the markers' own.
    numbers.reference = ReadingOf(kCalibrationGeneratorTiming, {DecimalOf(s.markerPeriod)},
                                  {ResolutionOf(reading)});
    outcome.writeRow(station, QLatin1String(kSubtitle), QLatin1String(kHeader), row, numbers);
    ResetCalGenerator(station);
    EndOfTest(station, kTestNumber, outcome.value());
}
