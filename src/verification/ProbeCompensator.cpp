#include "verification/ProbeCompensator.h"

#include "bus/DeviceMessaging.h"
#include "core/MessageFlags.h"
#include "equipment/SignalRouter.h"
#include "core/Format.h"
#include "station/Station.h"
#include "station/TestCatalogue.h"
#include "runner/TestFrame.h"
#include "verification/ProcedureSteps.h"

#include <QLatin1Char>

#include <cmath>
#include <optional>

namespace {

constexpr int kTestNumber = 9;
constexpr int kDcGainTestNumber = 2;
constexpr int kDeltaTimeTestNumber = 5;
const char *const kSubtitle = "Test Output Signals / 1 of 1";
const char *const kHeader = "PARAMETER                  LIMITS               MEASURED               PASS/FAIL";
const char *const kUnverifiable = " ????";

constexpr float kNominalFrequency = 1000.0f;
constexpr float kFrequencyTolerance = 50.0f;
constexpr float kNominalAmplitude = 0.5f;
constexpr float kAmplitudeTolerance = 0.025f;
// Below this peak-to-peak reading there is no usable signal on CH1.
constexpr float kSignalPresent = 0.25f;
constexpr float kAverageSettle = 5.0f;

// A set flag means that the row is still measured and printed, but carries question marks in place
// of a verdict.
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

float AveragedAmplitude(Station &station)
{
    AverageAmplitude(station);
    return QueryNumber(station, QLatin1String(kAmplitudeQuery));
}

float PeakToPeak(Station &station)
{
    return QueryNumber(station, QStringLiteral("MEASU:IMM:TYP PK2PK;VAL?"));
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

// A step of a reading's last digit as it moves the graded value.
std::optional<double> Scaled(std::optional<double> step, double factor)
{
    return step ? std::optional<double>(*step * std::fabs(factor)) : std::nullopt;
}

// The amplitude corrected against the 0.5 V reference; none when the reference shows no usable
// signal (no reading, or 0.25 V or less), so the amplitude is never graded behind a broken path.
// The corrected value rests on the reference's amplitude and on both readings.
std::optional<GradedAmplitude> Corrected(const GradedAmplitude &amplitude, std::optional<double> amplitudeResolution,
                                         const StandardUse &standard, Station &station)
{
    AverageAmplitude(station);
    const std::optional<double> reference = QueryMeasured(station, QLatin1String(kAmplitudeQuery));
    const std::optional<double> referenceResolution = station.tests.LastReadingResolution;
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
                                    std::optional<double> resolution, Prerequisites &flags)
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

QString Verdict(bool unverifiable, float nominal, float tol, float measured, int &status)
{
    if (unverifiable)
        return QLatin1String(kUnverifiable);
    return CheckLimits(nominal, -tol, 0, measured, status);
}

QString FrequencyRow(float frequency, const QString &verdict)
{
    return QStringLiteral("FREQUENCY")
        + FormatEng(kNominalFrequency - kFrequencyTolerance, QStringLiteral("Hz"), 1204) + QStringLiteral("-")
        + FormatEng(kNominalFrequency + kFrequencyTolerance, QStringLiteral("Hz"), 104)
        + FormatEng(frequency, QStringLiteral("Hz"), 904) + QString(16, QLatin1Char(' ')) + verdict;
}

QString AmplitudeRow(float amplitude, const QString &verdict)
{
    return QStringLiteral("AMPLITUDE")
        + FormatEng(kNominalAmplitude - kAmplitudeTolerance, QStringLiteral("V"), 16) + QStringLiteral(" - ")
        + FormatEng(kNominalAmplitude + kAmplitudeTolerance, QStringLiteral(";V"), 3)
        + FormatEng(amplitude, QStringLiteral("V"), 16) + QString(17, QLatin1Char(' ')) + verdict;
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
        EndOfTest(station, 0, 0);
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
    const GradedAmplitude measured{AveragedAmplitude(station), {}};
    const std::optional<double> amplitudeResolution = station.tests.LastReadingResolution;
    const float frequency = QueryNumber(station, QStringLiteral("MEASU:IMM:TYP FREQ;VAL?"));
    DevWrite(station, scope, QStringLiteral("ACQ:MOD SAM"));
    const GradedAmplitude graded = ReferenceCorrection(station, measured, amplitudeResolution, flags);
    const float amplitude = graded.value;
    // Readings that never came (a failed bus call the operator went on past) grade nothing.
    if (ReadingLost(station)) {
        flags.frequencyUnverifiable = true;
        flags.amplitudeUnverifiable = true;
    }

    PrintFirst(station, QLatin1String(kSubtitle), QLatin1String(kHeader));
    int frequencyStatus = 0;
    int amplitudeStatus = 0;
    const QString frequencyRow = FrequencyRow(frequency, Verdict(flags.frequencyUnverifiable, kNominalFrequency,
                                                                 kFrequencyTolerance, frequency, frequencyStatus));
    // Each row is journaled before it is shown.
    RecordRow(station, frequencyRow, flags.frequencyUnverifiable ? 1 : frequencyStatus,
              RowNumbers({QStringLiteral("FREQUENCY")}, LimitsOf(kNominalFrequency, -kFrequencyTolerance, 0), frequency,
                         QStringLiteral("Hz")));
    PrintScreen(station, frequencyRow);
    const QString amplitudeRow = AmplitudeRow(amplitude, Verdict(flags.amplitudeUnverifiable, kNominalAmplitude,
                                                                 kAmplitudeTolerance, amplitude, amplitudeStatus));
    RecordMeasurement amplitudeNumbers = RowNumbers({QStringLiteral("AMPLITUDE")},
                                                    LimitsOf(kNominalAmplitude, -kAmplitudeTolerance, 0), amplitude,
                                                    QStringLiteral("V"));
    amplitudeNumbers.reference = graded.reference;
    RecordRow(station, amplitudeRow, flags.amplitudeUnverifiable ? 1 : amplitudeStatus, amplitudeNumbers);
    PrintScreen(station, amplitudeRow);
    // A failed row outweighs an unverifiable one.
    int outcome = 0;
    if (flags.frequencyUnverifiable || flags.amplitudeUnverifiable)
        outcome = 1;
    if (frequencyStatus == -1 || amplitudeStatus == -1)
        outcome = -1;
    EndOfTest(station, kTestNumber, outcome);
}
