#include "verification/ProbeCompensator.h"

#include "bus/DeviceMessaging.h"
#include "core/MessageFlags.h"
#include "equipment/SignalRouter.h"
#include "core/Format.h"
#include "station/Station.h"
#include "station/TestCatalogue.h"
#include "runner/TestFrame.h"
#include "verification/ProcedureSteps.h"
#include "station/AppState.h"
#include "station/Roster.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QLatin1Char>

#include <cmath>
#include <optional>

namespace {

constexpr int kTestNumber = 9;
constexpr int kDcGainTestNumber = 2;
constexpr int kDeltaTimeTestNumber = 5;
const char *const kSubtitle = "Test Output Signals / 1 of 1";
const char *const kHeader = "PARAMETER                  LIMITS               MEASURED               PASS/FAIL";

constexpr float kNominalFrequency = 1000.0f;
constexpr float kFrequencyTolerance = 50.0f;
constexpr float kNominalAmplitude = 0.5f;
constexpr float kAmplitudeTolerance = 0.025f;
// Below this peak-to-peak reading there is no usable signal on CH1.
constexpr float kSignalPresent = 0.25f;
constexpr float kAverageSettle = 5.0f;

struct Prerequisites
{
    bool frequencyUnverifiable = false;
    bool amplitudeUnverifiable = false;
};

int Status(const Station &station, int test)
{
    return station.tests.TestStatus[static_cast<size_t>(test)];
}

QString PrerequisiteLine(const Station &station, int test)
{
    return station.app.TestNames[static_cast<size_t>(test)] + QStringLiteral("  (")
        + PrerequisiteStatusText(Status(station, test)) + QStringLiteral(")");
}

// Asks whether to run without passed prerequisites; false when the operator cancelled.
bool CheckPrerequisites(Station &station, Prerequisites &flags)
{
    if (station.tests.AutoMode)
        return true;
    const bool gainMissing = Status(station, kDcGainTestNumber) < 1;
    const bool deltaTimeMissing = Status(station, kDeltaTimeTestNumber) < 1;
    if (!gainMissing && !deltaTimeMissing)
        return true;
    station.tests.TestAborted = false;
    OperatorPrompt(station,
                   QStringLiteral("The following tests must have passed to run this test:\n\n")
                       + PrerequisiteLine(station, kDcGainTestNumber) + QStringLiteral("\n")
                       + PrerequisiteLine(station, kDeltaTimeTestNumber)
                       + QStringLiteral("\n\nIf you choose to continue the test will run but may not indicate\n"
                                        "PASS or FAIL on the affected test(s)."),
                   MessageFlags::OkCancel);
    flags.amplitudeUnverifiable = gainMissing;
    flags.frequencyUnverifiable = deltaTimeMissing;
    return !station.tests.TestAborted;
}

// Averages the signal on CH1 before its amplitude is queried.
void AverageAmplitude(Station &station)
{
    const int scope = station.scope.ScopeDevice;
    DevWrite(station, scope, QStringLiteral("ACQ:MOD AVE;NUMAV 48"));
    DevWrite(station, scope, QStringLiteral("TRIG:MAI SETLEV"));
    Pause(station, kAverageSettle);
}

const char *const kAmplitudeQuery = "MEASU:IMM:TYP AMPL;VAL?";
// The amplitude reference the technician connects by hand.
constexpr StandardUse kHandPg506Amplitude{"PG 506 calibration generator", StandardFunction::Amplitude};

// CH1:SCA and HOR:MAI:SCA of the set-up: every reading of the test is taken at them.
constexpr ReadingSetup kAmplitudeSetup = VoltsPerDivision(0.1);
constexpr ReadingSetup kFrequencySetup = SecondsPerDivision(200e-6);

std::optional<ScopeReading> AveragedAmplitude(Station &station)
{
    AverageAmplitude(station);
    return QueryMeasured(station, QLatin1String(kAmplitudeQuery), kAmplitudeSetup);
}

// A missing measurement is compared as the reply gave it: no signal then, or a failed row.
float PeakToPeak(Station &station)
{
    return ComparedValue(QueryMeasured(station, QStringLiteral("MEASU:IMM:TYP PK2PK;VAL?"), kAmplitudeSetup));
}

// Waits for the signal on CH1; false when the operator stopped the test or kept confirming no signal.
bool CheckSignal(Station &station)
{
    for (int prompts = 0; !(PeakToPeak(station) > kSignalPresent); ++prompts) {
        if (prompts == kMaxLowSignalPrompts) {
            station.tests.TestAborted = true;
            return false;
        }
        OperatorPrompt(station, QStringLiteral("Low amplitude. Check the setup"), MessageFlags::OkCancel);
        if (station.tests.TestAborted)
            return false;
    }
    return true;
}

// The amplitude as it is graded, with what it rests on: nothing until it is held against a reference.
struct GradedAmplitude
{
    float value = 0;
    RowReference reference;
};

// A reading's resolution as it moves the graded value.
std::optional<Resolution> Scaled(std::optional<Resolution> resolution, double factor)
{
    if (resolution)
        resolution->step *= std::fabs(factor);
    return resolution;
}

// The amplitude corrected against the 0.5 V reference; none when the reference shows no usable
// signal (no reading, or 0.25 V or less), so the amplitude is never graded behind a broken path.
// The corrected value rests on the reference's amplitude and on both readings.
std::optional<GradedAmplitude> Corrected(const GradedAmplitude &amplitude, std::optional<Resolution> amplitudeResolution,
                                         const StandardUse &standard, Station &station)
{
    AverageAmplitude(station);
    const std::optional<ScopeReading> reading = QueryMeasured(station, QLatin1String(kAmplitudeQuery), kAmplitudeSetup);
    const std::optional<double> reference = MeasuredValue(reading);
    const std::optional<Resolution> referenceResolution = ResolutionOf(reading);
    DevWrite(station, station.scope.ScopeDevice, QStringLiteral("ACQ:MOD SAM"));
    if (!reference || !(*reference > kSignalPresent))
        return std::nullopt;
    const double corrected = amplitude.value * kNominalAmplitude / *reference;
    return GradedAmplitude{static_cast<float>(corrected),
                           ReadingOf(standard, {DecimalOf(kNominalAmplitude)},
                                     {Scaled(amplitudeResolution, kNominalAmplitude / *reference),
                                      Scaled(referenceResolution, corrected / *reference)})};
}

// The amplitude after the reference correction. With automatic mode an unusable reference makes the
// amplitude unverifiable; by hand the amplitude becomes verifiable only when the correction was made.
GradedAmplitude ReferenceCorrection(Station &station, const GradedAmplitude &amplitude,
                                    std::optional<Resolution> resolution, Prerequisites &flags)
{
    if (station.tests.AutoMode) {
        SetRoute(station, QStringLiteral("CH1,CG"));
        DevWrite(station, station.roster.CalGenDevice, QStringLiteral("MODE V;U/D  5.0E-1;OUT ON"));
        const std::optional<GradedAmplitude> corrected =
            Corrected(amplitude, resolution, kCalibrationGeneratorAmplitude, station);
        if (!corrected)
            flags.amplitudeUnverifiable = true;
        return corrected.value_or(amplitude);
    }
    station.tests.TestAborted = false;
    OperatorPrompt(station,
                   QStringLiteral("For best accuracy remove the BNC cable connected to CH 1.\n"
                                  "Connect a PG506 set to 500 mV to CH1.\n\nSelect Cancel to skip."),
                   MessageFlags::OkCancel);
    if (station.tests.TestAborted) {
        station.tests.TestAborted = false;
        return amplitude;
    }
    if (!(PeakToPeak(station) > kSignalPresent))
        return amplitude;
    // By hand the reference is a PG506 the program never sees on the bus, not the bench's calibration
    // generator: its accuracy is not known here, so the row has no U and says why.
    const std::optional<GradedAmplitude> corrected = Corrected(amplitude, resolution, kHandPg506Amplitude, station);
    if (!corrected)
        return amplitude;
    flags.amplitudeUnverifiable = false;
    return *corrected;
}

// The reading graded; a reading that cannot be verified keeps its limits and value for the record but
// has no verdict (" ????").
GradedRow Graded(bool unverifiable, float nominal, float tol, float measured)
{
    GradedRow graded = GradeRow(nominal, -tol, 0, measured);
    if (unverifiable) {
        graded.verdict = RowVerdict::None;
        graded.nearLimit = false;
    }
    return graded;
}

ResultRow FrequencyRow(float frequency, bool unverifiable)
{
    const QString columns = QStringLiteral("FREQUENCY")
        + FormatEng(kNominalFrequency - kFrequencyTolerance, QStringLiteral("Hz"), 1204) + QStringLiteral("-")
        + FormatEng(kNominalFrequency + kFrequencyTolerance, QStringLiteral("Hz"), 104)
        + FormatEng(frequency, QStringLiteral("Hz"), 904) + QString(16, QLatin1Char(' '));
    return {columns, Graded(unverifiable, kNominalFrequency, kFrequencyTolerance, frequency)};
}

ResultRow AmplitudeRow(float amplitude, bool unverifiable)
{
    const QString columns = QStringLiteral("AMPLITUDE")
        + FormatEng(kNominalAmplitude - kAmplitudeTolerance, QStringLiteral("V"), 16) + QStringLiteral(" - ")
        + FormatEng(kNominalAmplitude + kAmplitudeTolerance, QStringLiteral(";V"), 3)
        + FormatEng(amplitude, QStringLiteral("V"), 16) + QString(17, QLatin1Char(' '));
    return {columns, Graded(unverifiable, kNominalAmplitude, kAmplitudeTolerance, amplitude)};
}

} // namespace

QString PrerequisiteStatusText(int status)
{
    switch (status) {
    case -1: return QStringLiteral("FAIL");
    case 1: return QStringLiteral("PASS");
    default: return QStringLiteral("N/A");
    }
}

void ProbeComp(Station &station)
{
    station.tests.CurrentTest = kTestNumber;
    Prerequisites flags;
    if (!CheckPrerequisites(station, flags)) {
        EndOfTest(station, 0, TestResult::Passed);
        return;
    }
    const QString connect = QStringLiteral("Connect a BNC cable with a BNC-to-clips adapter to CH 1.\n"
                                           "Connect the red clip to PROBE COMP and the black to GND.");
    if (!OpenTest(station, kTestNumber, QLatin1String(kSubtitle),
                  {QStringLiteral("DIS:GRA FRA"), QStringLiteral("CH1:SCA .1;OFFS .25;BAND TWE"),
                   QStringLiteral("HOR:MAI:SCA 200E-6"), QStringLiteral("TRIG:MAI:EDGE:COUP HFR"),
                   QStringLiteral("TRIG:MAI:LEV .25"), QStringLiteral("MEASU:METH MINM")},
                  [&]() { return ConnectSignal(station, QStringLiteral("CH1,PRCAL"), connect) && CheckSignal(station); }))
        return;
    const int scope = station.scope.ScopeDevice;
    // A missing measurement is not filtered: the reply's number is compared unchanged and fails the row.
    const std::optional<ScopeReading> amplitudeReading = AveragedAmplitude(station);
    const GradedAmplitude measured{ComparedValue(amplitudeReading), {}};
    const std::optional<Resolution> amplitudeResolution = ResolutionOf(amplitudeReading);
    const float frequency =
        ComparedValue(QueryMeasured(station, QStringLiteral("MEASU:IMM:TYP FREQ;VAL?"), kFrequencySetup));
    DevWrite(station, scope, QStringLiteral("ACQ:MOD SAM"));
    const GradedAmplitude graded = ReferenceCorrection(station, measured, amplitudeResolution, flags);
    const float amplitude = graded.value;
    // Readings that never came (a failed bus call the operator went on past) grade nothing.
    if (ReadingLost(station)) {
        flags.frequencyUnverifiable = true;
        flags.amplitudeUnverifiable = true;
    }

    PrintFirst(station, QLatin1String(kSubtitle), QLatin1String(kHeader));
    // Each row is journaled before it is shown.
    const ResultRow frequencyRow = FrequencyRow(frequency, flags.frequencyUnverifiable);
    RecordRow(station, frequencyRow, RowNumbers({QStringLiteral("FREQUENCY")}, frequencyRow.graded, QStringLiteral("Hz")));
    PrintScreen(station, frequencyRow.text());
    const ResultRow amplitudeRow = AmplitudeRow(amplitude, flags.amplitudeUnverifiable);
    RecordMeasurement amplitudeNumbers = RowNumbers({QStringLiteral("AMPLITUDE")}, amplitudeRow.graded, QStringLiteral("V"));
    amplitudeNumbers.reference = graded.reference;
    RecordRow(station, amplitudeRow, amplitudeNumbers);
    PrintScreen(station, amplitudeRow.text());
    // A failed row outweighs an unverifiable one.
    TestResult outcome = TestResult::Passed;
    if (flags.frequencyUnverifiable || flags.amplitudeUnverifiable)
        outcome = TestResult::NoVerdict;
    if (frequencyRow.graded.verdict == RowVerdict::Fail || amplitudeRow.graded.verdict == RowVerdict::Fail)
        outcome = TestResult::Failed;
    EndOfTest(station, kTestNumber, outcome);
}
