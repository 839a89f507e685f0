#include "verification/SampleRate.h"

#include "bus/DeviceMessaging.h"
#include "core/MessageFlags.h"
#include "equipment/Calibrator.h"
#include "equipment/SignalRouter.h"
#include "core/Format.h"
#include "station/Station.h"
#include "runner/TestFrame.h"
#include "scope/ScopeControl.h"
#include "scope/SourceVerification.h"
#include "verification/ProcedureSteps.h"
#include "station/Roster.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QLatin1Char>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kTestNumber = 6;
const char *const kSubtitle = "Test T/B / 2 of 2";
constexpr int kWaitSetupTimeout = 13; // 10 s
// Long-term accuracy of the sample clock: 150 ppm.
constexpr float kRateTolerance = 0.00015f;
// Frequency tolerance of the source check, 10 %: negative so the operator corrects even with a generator.
constexpr float kMarkerFrequencyTolerance = -10.0f;
// The cursors look for this fraction of (maximum + minimum) of the markers: low on their rising edge.
constexpr float kLevelFraction = 0.3f;
constexpr float kAveragingSettle = 3.0f;

struct Family
{
    const char *header;
    const char *horizontalSetup;
    float markerPeriod; // s
};

// Index 1: the A models, 0: the others.
constexpr std::array<Family, 2> kFamilies{{
    {"MAIN SCALE  DLYD SCALE  DELAY TIME         LIMIT           MEASURED    PASS/FAIL", "HOR:RECO 1000;SCA 5E-3",
     0.01f},
    {"MAIN SCALE    DLYD SCALE   DELAY TIME      LIMIT        MEASURED       PASS/FAIL", "HOR:SCA .5E-6", 1e-6f},
}};

// The single delay of the TDS 410, 420 and 460. Searches count in delayed divisions.
constexpr float kLongMainScale = 0.001f;
constexpr float kLongDelayedScale = 5e-7f;
// The edge's position is read on the delayed sweep.
constexpr ReadingSetup kLongDelayedSetup{{}, static_cast<double>(kLongDelayedScale)};
constexpr float kLongDelayTime = 0.01f;
constexpr float kLongHalfWidth = 4.5f;
// The row's tolerance: the sample clock's 150 ppm over the delay time (1.5 us).
constexpr float kLongLimit = kLongDelayTime * kRateTolerance;
constexpr float kLongCoarseStep = 0.3f;
constexpr float kLongFineEnd = 4.6f;
// Firmware below this version has no paired cursors: the operator sets a vertical bar.
constexpr float kPairedCursorFirmware = 2.0f;

// The A models: three delays seen on a 100 ns/div delayed sweep.
constexpr float kDelayedScale = 1e-7f;
constexpr ReadingSetup kDelayedSetup{{}, static_cast<double>(kDelayedScale)};
struct DelayStep
{
    float mainScale; // s/div
    float delayTime; // s
    float limit;     // s, the row's tolerance
    float halfWidth; // delayed divisions either side of the delay time
};
constexpr std::array<DelayStep, 3> kDelaySteps{{
    {1e-7f, 1e-5f, 5e-8f, 1.5f},
    {5e-5f, 1e-4f, 5e-8f, 1.5f},
    {5e-4f, 1e-3f, 1.5e-7f, 2.0f},
}};
constexpr float kReferenceStart = -0.2f; // main divisions around the trigger
constexpr float kReferenceEnd = 0.4f;
constexpr float kDelayCoarseStep = 0.1f;
constexpr float kDelayFineEnd = 1.6f;

constexpr float kFineStep = 0.02f;
// The fine search starts this far before the coarse hit, which lies within one coarse step of the edge.
constexpr float kFineBacktrack = 0.3f;
constexpr float kReferenceSettle = 1.0f;
constexpr float kCoarseSettle = 1.0f;
constexpr float kFineSettle = 0.5f;
constexpr float kLongCoarseSettle = 0.5f;

void Send(Station &station, const QString &command)
{
    DevWrite(station, station.scope.ScopeDevice, command);
}

// One pass of a cursor over the waveform: the command that places it (the position follows), the
// query of the voltage under it, seconds per division and the settling time after each move.
struct CursorSweep
{
    QString place;
    QString voltage;
    float scale;
    float settle;
};

struct SweepResult
{
    std::optional<float> at; // divisions where the voltage first reached the level
    bool stopped = false;    // the operator stopped the test
    // Seconds of one step of the pass that found the edge: the edge lies within the step before it, so
    // this, not the digits of the position read back, is the reading's resolution.
    std::optional<Resolution> resolution;
};

// Moves the cursor from `from` to `to` divisions until the voltage under it reaches the level. An
// unreadable voltage ends the search without an edge, as does reaching its end.
SweepResult Sweep(Station &station, const CursorSweep &sweep, float from, float to, float step, float level)
{
    // Counted steps on a grid of 1E-4 divisions, so the positions do not drift with repeated additions
    // (the centre reads exactly 0, not a rounding residue).
    const int steps = static_cast<int>(std::floor((to - from) / step + 1e-3f));
    for (int i = 0; i <= steps; ++i) {
        if (station.tests.TestAborted)
            return {std::nullopt, true, std::nullopt};
        const double exact = static_cast<double>(from) + static_cast<double>(i) * static_cast<double>(step);
        const float t = static_cast<float>(std::round(exact * 1e4) / 1e4);
        Send(station, sweep.place + NumberText(sweep.scale * t));
        Pause(station, sweep.settle);
        const std::optional<double> voltage = MeasuredValue(QueryMeasured(station, sweep.voltage));
        if (!voltage)
            return {};
        if (*voltage >= level)
            return {t, false, SearchStep(static_cast<double>(step) * static_cast<double>(sweep.scale))};
    }
    return {std::nullopt, station.tests.TestAborted, std::nullopt};
}

// A coarse pass, then a fine one from just before its hit. `at` is empty when either found nothing.
SweepResult FindEdge(Station &station, const CursorSweep &coarse, const CursorSweep &fine, float halfWidth,
                     float coarseStep, float fineEnd, float level)
{
    const SweepResult first = Sweep(station, coarse, -halfWidth, halfWidth, coarseStep, level);
    if (first.stopped || !first.at)
        return first;
    return Sweep(station, fine, *first.at - kFineBacktrack, fineEnd, kFineStep, level);
}

// Markers to CH1: the calibration generator's trigger output through the router, or a time-mark
// generator connected by the operator. False when stopped.
bool ConnectMarkers(Station &station, const Family &family)
{
    if (station.tests.AutoMode) {
        SetRoute(station, QStringLiteral("CH1,CGTR"));
        if (station.roster.CalGenDevice != 0)
            DevWrite(station, station.roster.CalGenDevice,
                     QStringLiteral("MODE MKRS;U/D ") + NumberText(family.markerPeriod) + QStringLiteral(";TRIG NORM"));
        return !station.tests.TestAborted;
    }
    OperatorPrompt(station,
                   QStringLiteral("Connect the a Time Mark Generator to CH 1.") + QLatin1Char('\n')
                       + QStringLiteral("Set it to") + FormatEng(family.markerPeriod, QStringLiteral("s"), 2)
                       + QStringLiteral("."),
                   MessageFlags::OkCancel);
    return !station.tests.TestAborted;
}

// The level the cursors look for, from the markers' extremes; none when either cannot be measured.
std::optional<float> CursorLevel(Station &station)
{
    Send(station, QStringLiteral("TRIG:MAI SETL"));
    Pause(station, 2);
    Send(station, QStringLiteral("ACQ:STATE OFF"));
    const std::optional<double> maximum = MeasuredValue(QueryMeasured(station, QStringLiteral("MEASU:IMM:TYP MAX;VAL?")));
    const std::optional<double> minimum = MeasuredValue(QueryMeasured(station, QStringLiteral("MEASU:IMM:TYP MINI;VAL?")));
    Send(station, QStringLiteral("ACQ:STATE ON"));
    if (!maximum || !minimum)
        return std::nullopt;
    return static_cast<float>((*maximum + *minimum) * kLevelFraction);
}

// Averages the delayed sweep and stops on it, so the cursors read one settled record.
void AverageAndStop(Station &station)
{
    DevWaitOpc(station, kWaitSetupTimeout);
    Send(station, QStringLiteral("ACQ:MOD AVE;NUMAV 16"));
    Pause(station, kAveragingSettle);
    Send(station, QStringLiteral("ACQ:STATE OFF"));
}

// The edge on the TDS 410, 420 and 460, and the resolution of its reading: the search's step, or the
// reply's digits where the operator placed the cursor. False when the operator stopped the test.
bool MeasureLongDelay(Station &station, std::optional<float> level, std::optional<float> &position,
                      std::optional<Resolution> &resolution)
{
    Send(station, QStringLiteral("HOR:SCA") + NumberText(kLongMainScale) + QStringLiteral(";POS 25;TRIG:POS 25"));
    Send(station, QStringLiteral("HOR:MOD DELAYE;DELA:SCA") + NumberText(kLongDelayedScale));
    Send(station, QStringLiteral("HOR:DEL:TIM") + NumberText(kLongDelayTime));
    const bool knob = ReplyNumber(station.scope.ScopeFirmware) < kPairedCursorFirmware;
    if (knob) {
        Send(station, QStringLiteral("CURS:FUNC VBA;VBA:POSITION1 0;POSITION2 0"));
        Send(station, QStringLiteral("CURS:VBA:SELECT CURSOR2"));
    } else {
        Send(station, QStringLiteral("CURS:FUNC PAI;PAI:POSITION1 0;POSITION2 0"));
        Send(station, QStringLiteral("CURS:PAI:SELECT CURSOR2"));
    }
    AverageAndStop(station);

    std::optional<double> reading;
    if (knob) {
        OperatorPrompt(station,
                       QStringLiteral("Turn the General Purpose knob to align the active cursor with the rising "
                                      "edge of the time marker."),
                       MessageFlags::OkCancel);
        if (station.tests.TestAborted)
            return false;
        const std::optional<ScopeReading> placed =
            QueryMeasured(station, QStringLiteral("CURSOR:VBA:POSITION2?"), kLongDelayedSetup);
        reading = MeasuredValue(placed);
        resolution = ResolutionOf(placed);
    } else {
        SweepResult edge;
        if (level) {
            const CursorSweep coarse{QStringLiteral("CURS:PAI:POSITION2 "), QStringLiteral("CURS:PAI:HPOS2?"),
                                     kLongDelayedScale, kLongCoarseSettle};
            edge = FindEdge(station, coarse, coarse, kLongHalfWidth, kLongCoarseStep, kLongFineEnd, *level);
        }
        // A stop while the sweep settled counts as well when there was no level to search for.
        if (edge.stopped || station.tests.TestAborted)
            return false;
        if (edge.at)
            reading = MeasuredValue(QueryMeasured(station, QStringLiteral("CURSOR:PAI:POSITION2?"), kLongDelayedSetup));
        resolution = edge.resolution;
    }
    if (reading)
        position = static_cast<float>(*reading);
    return true;
}

// Reference on the main sweep, then the three delays of the A models, one row each.
void MeasureDelaySteps(Station &station, std::optional<float> level, const Family &family, TestOutcome &outcome)
{
    Send(station, QStringLiteral("HOR:SCA") + NumberText(kDelayedScale));
    Send(station, QStringLiteral("CURS:FUNC PAI;PAI:POSITION1 0;POSITION2 0"));
    AverageAndStop(station);

    std::optional<double> reference;
    std::optional<Resolution> referenceResolution;
    if (level) {
        const CursorSweep onMain{QStringLiteral("CURS:PAI:POSITION1 "), QStringLiteral("CURS:PAI:HPOS1?"),
                                 kDelaySteps[0].mainScale, kReferenceSettle};
        const SweepResult ref = Sweep(station, onMain, kReferenceStart, kReferenceEnd, kFineStep, *level);
        if (ref.stopped)
            return;
        if (ref.at)
            reference = MeasuredValue(QueryMeasured(station, QStringLiteral("CURS:PAI:POSITION1?")));
        referenceResolution = ref.resolution;
    }
    Send(station, QStringLiteral("ACQ:STATE ON;MOD SAM"));
    Send(station, QStringLiteral("HOR:MOD DELAYE"));

    const CursorSweep coarse{QStringLiteral("CURS:PAI:POSITION2 "), QStringLiteral("CURS:PAI:HPOS2?"), kDelayedScale,
                             kCoarseSettle};
    const CursorSweep fine{QStringLiteral("CURS:PAI:SELECT CURSOR2;POSITION2 "), QStringLiteral("CURS:PAI:HPOS2?"),
                           kDelayedScale, kFineSettle};
    for (size_t i = 0; i < kDelaySteps.size(); ++i) {
        const DelayStep &step = kDelaySteps[i];
        if (i > 0)
            Send(station, QStringLiteral("HOR:SCA") + NumberText(step.mainScale));
        Send(station, QStringLiteral("HOR:DEL:TIM") + NumberText(step.delayTime));
        AverageAndStop(station);
        SweepResult edge;
        if (level && reference) {
            // The fine pass reaches the edge of the window, so every edge inside it can be measured.
            const float fineEnd = std::max(kDelayFineEnd, step.halfWidth);
            edge = FindEdge(station, coarse, fine, step.halfWidth, kDelayCoarseStep, fineEnd, *level);
        }
        if (edge.stopped || station.tests.TestAborted)
            return;
        std::optional<double> difference;
        if (edge.at) {
            if (const std::optional<double> position =
                    MeasuredValue(QueryMeasured(station, QStringLiteral("CURS:PAI:POSITION2?"), kDelayedSetup)))
                difference = *position - *reference;
        }
        Send(station, QStringLiteral("ACQ:STATE ON;MOD SAM"));
        const ResultRow row = DelayStepRow(static_cast<int>(i) + 1, difference);
        RecordMeasurement numbers = RowNumbers({FormatEng(step.mainScale, QStringLiteral("s/div"), 4),
                                                FormatEng(step.delayTime, QStringLiteral("s"), 6.2f)},
                                               row.graded, QStringLiteral("s"));
        // The edge on the delayed sweep against the one at the trigger: the markers' interval over the delay.
        numbers.reference =
            ReadingOf(kCalibrationGeneratorTiming, {DecimalOf(step.delayTime)}, {referenceResolution, edge.resolution});
        outcome.writeRow(station, QLatin1String(kSubtitle), QLatin1String(family.header), row, numbers);
    }
}

QString Last(const QString &text, qsizetype count)
{
    return text.right(count);
}

} // namespace

ResultRow LongDelayRow(std::optional<float> position)
{
    const QString row = Last(FormatEng(kLongMainScale, QStringLiteral("s/div"), 4), 10)
        + FormatEng(kLongDelayedScale, QStringLiteral("s/div"), 5) + FormatEng(kLongDelayTime, QStringLiteral("s"), 4.5f)
        + Last(QStringLiteral("     ±") + FormatEng(kLongLimit, QStringLiteral(";s"), 103), 10)
        + QStringLiteral("/±") + FormatEng(kRateTolerance * 1e6f, QStringLiteral(";ppm"), 3);
    if (!position || !(std::abs(*position) < kLongHalfWidth * kLongDelayedScale))
        return {row + QStringLiteral(" NOT MEASURABLE   "), WithoutReading(0, -kLongLimit, 0, RowVerdict::Fail)};
    const float ratio = *position / kLongDelayTime;
    QString ppm = FormatNumber(ratio * 1e6f, 1);
    while (ppm.startsWith(QLatin1Char(' ')))
        ppm.remove(0, 1);
    ppm += QLatin1Char(' ');
    return {row + FormatEng(*position, QStringLiteral("s"), 203) + QStringLiteral("/")
                + (ppm + QStringLiteral("ppm      ")).left(9),
            GradeRow(0, -kLongLimit, 0, *position)};
}

ResultRow DelayStepRow(int step, std::optional<double> difference)
{
    const DelayStep &s = kDelaySteps.at(static_cast<size_t>(std::clamp(step, 1, 3) - 1));
    const QString row = Last(FormatEng(s.mainScale, QStringLiteral("s/div"), 4), 10)
        + FormatEng(kDelayedScale, QStringLiteral("s/div"), 7) + FormatEng(s.delayTime, QStringLiteral("s"), 6.2f)
        + QString(6, QLatin1Char(' ')) + Last(QStringLiteral(" ±") + FormatEng(s.limit, QStringLiteral(";s"), 1), 7);
    if (!difference || !(std::abs(*difference) < s.halfWidth * kDelayedScale))
        return {row + QStringLiteral("    NOT MEASURABLE      "), WithoutReading(0, -s.limit, 0, RowVerdict::Fail)};
    const float diff = static_cast<float>(*difference);
    return {row + FormatEng(diff, QStringLiteral("s"), 11) + QString(10, QLatin1Char(' ')), GradeRow(0, -s.limit, 0, diff)};
}

void SampleRate(Station &station)
{
    const bool aModel = IsASeries(station.scope.ScopeType);
    const Family &family = kFamilies[aModel ? 1 : 0];
    TestOutcome outcome;
    if (!OpenTest(station, kTestNumber, QLatin1String(kSubtitle),
                  {QStringLiteral("DIS:GRA FRA"),
                   station.tests.AutoMode ? QStringLiteral("CH1:SCA .2;IMP FIF;POS -2.5")
                                          : QStringLiteral("CH1:SCA .5;IMP FIF;POS -1.5"),
                   QStringLiteral("TRIG:MAIN:MOD NORM;LEV .5"), QStringLiteral("MEASU:IMM:TYP MAX"),
                   QStringLiteral("MEASU:METH MINM"), QLatin1String(family.horizontalSetup)},
                  [&]() { return ConnectMarkers(station, family); }))
        return;
    VerifySource(station, station.scope.ScopeDevice, 1.0f / (family.markerPeriod * 1e6f), kMarkerFrequencyTolerance, 0,
                 0);
    if (station.tests.TestAborted) {
        EndOfTest(station, -1, TestResult::NoVerdict);
        return;
    }
    const std::optional<float> level = CursorLevel(station);

    if (aModel) {
        MeasureDelaySteps(station, level, family, outcome);
    } else {
        std::optional<float> position;
        std::optional<Resolution> resolution;
        if (!MeasureLongDelay(station, level, position, resolution)) {
            EndOfTest(station, -1, TestResult::NoVerdict);
            return;
        }
        const ResultRow row = LongDelayRow(position);
        RecordMeasurement numbers = RowNumbers({FormatEng(kLongMainScale, QStringLiteral("s/div"), 4),
                                                FormatEng(kLongDelayTime, QStringLiteral("s"), 4.5f)},
                                               row.graded, QStringLiteral("s"));
        // The delayed sweep starts a whole marker interval after the trigger.
        numbers.reference = ReadingOf(kCalibrationGeneratorTiming, {DecimalOf(kLongDelayTime)}, {resolution});
        outcome.writeRow(station, QLatin1String(kSubtitle), QLatin1String(family.header), row, numbers);
    }
    ResetCalGenerator(station);
    outcome.finish(station, kTestNumber);
}
