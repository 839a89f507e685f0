/*
 * Compares, channel by channel and over ten vertical scales, the amplitude of a generator sine at
 * 50 kHz with its amplitude at the scale's test frequency. BandWidth opens the test, brings the
 * signal to a channel and calls MeasureScale for its scales. MeasureScale drives the generator,
 * takes two averaged readings and writes one row, with the text and verdict from BandwidthRow and
 * the recorded figures from BandwidthNumbers. A stop by the operator travels through the shared
 * flag station.tests.TestAborted, which is tested between steps. A setting the generator cannot
 * give produces a BandwidthLimitRow instead, and the test goes on.
 */
#include "verification/AnalogBandwidth.h"

#include "bus/DeviceMessaging.h"
#include "core/MessageFlags.h"
#include "equipment/SignalGenerator.h"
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
#include <QList>
#include <QStringList>

#include <array>
#include <cmath>
#include <optional>

namespace {

constexpr int kTestNumber = 3;
const char *const kSubtitle = "Test ACQ / 3 of 4";
const char *const kHeader = "CHANNEL  VERT SCALE  REF @ 50 kHz   -3 dB       MEASURED         FREQ  PASS/FAIL";
constexpr float kReferenceMHz = 0.05f;
// Amplitude ratio of -3 dB, as 20 * log10(0.708) is about -3.0. It feeds only the printed -3 dB
// column; the verdict comes from GradeRow.
constexpr float kThreeDb = 0.708f;
// A reading of this or more is no valid amplitude.
constexpr float kNoReading = 100.0f;
// Readings of 1 s after the first before the row is given up.
constexpr int kMaxRetries = 30;

struct BandwidthEntry
{
    // Scope types that share the entry; a single type is written twice.
    std::array<int, 2> types;
    float bandwidth;    // MHz
    float reduction1mV; // MHz
    float reduction2mV; // MHz
};

// Example for type 1 or 2: 150 - 60 = 90 MHz at 1 mV/div, 150 - 40 = 110 MHz at 2 mV/div, and the
// full 150 MHz from 5 mV/div up.
const std::array<BandwidthEntry, 4> kBandwidths{{
    {{1, 2}, 150, 60, 40},
    {{4, 4}, 350, 250, 100},
    {{5, 6}, 200, 100, 50},
    {{8, 10}, 400, 300, 150},
}};

// V/div. The order matters: TestFrequency picks the reduced frequencies by position, so 1 mV must
// stay at index 0 and 2 mV at index 1.
const std::array<float, 10> kScales{0.001f, 0.002f, 0.005f, 0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1.0f};

const BandwidthEntry &EntryFor(int scopeType)
{
    for (const BandwidthEntry &e : kBandwidths)
        if (e.types[0] == scopeType || e.types[1] == scopeType)
            return e;
    // A type not in the table is tested as the first entry, at 150 MHz.
    return kBandwidths[0];
}

// The test frequency at a scale, MHz.
float TestFrequency(const BandwidthEntry &entry, size_t scaleIndex)
{
    if (scaleIndex == 0)
        return entry.bandwidth - entry.reduction1mV;
    if (scaleIndex == 1)
        return entry.bandwidth - entry.reduction2mV;
    return entry.bandwidth;
}

// The numbers fit the six divisions used below: 3.0 Vpp through 10 x 10 x 2.5 x 2 = 500 gives 6
// mVpp for 1 mV/div. Without the X2 it is 12 mVpp for 2 mV/div, and without the X2.5 as well 30
// mVpp for 5 mV/div.
const char *const kManualHint =
    "A hint as you are doing this test manually is to start with two X10, one X2.5 and one X2 attenuator connected\n"
    "to the generator output.  For each attenutor setting you then remove, in turn, the X2 then the X2.5 and last\n"
    "a X10.  As a X10 is removed you reconnect the X2 and the X2.5.  If done like this you only have to set the \n"
    "generator amplitude twice per channel  -  First at 1 mV/div and last at 1 V/div.\n"
    "Start with the generator set to 3.0 Vpp.";

// An averaged reading with the resolution of the reply it was taken from.
struct AveragedAmplitude
{
    BandwidthReading reading;
    std::optional<Resolution> resolution;
};

// The peak-to-peak reading at the channel's scale; a missing measurement reads as the reply gave it
// (9.9E37 is retried, an unreadable reply reads 0 and fails the row).
AveragedAmplitude PeakToPeak(Station &station, float scale)
{
    const std::optional<ScopeReading> reading =
        QueryMeasured(station, QStringLiteral("MEASU:MEAS1:VAL?"), VoltsPerDivision(scale));
    // Validity starts as false; AveragedReading sets it once the value is below kNoReading.
    return {{ComparedValue(reading), false}, ResolutionOf(reading)};
}

// Averaged peak-to-peak reading; gives up after the bound or when the operator exits the test.
AveragedAmplitude AveragedReading(Station &station, float scale)
{
    DevWrite(station, station.scope.ScopeDevice, QStringLiteral("ACQ:MOD AVE;NUMAV 16"));
    Pause(station, 5);
    AveragedAmplitude r = PeakToPeak(station, scale);
    for (int retry = 0; r.reading.value >= kNoReading; ++retry) {
        // The first reading plus 30 retries makes 31 at most. Leaving here keeps the reading not
        // valid, so BandwidthRow fails the row if the test was not stopped.
        if (retry >= kMaxRetries || station.tests.TestAborted)
            return r;
        Pause(station, 1);
        r = PeakToPeak(station, scale);
    }
    // Valid means only that the value is below kNoReading. A 0 from an unreadable reply gets this
    // far too, and is failed by BandwidthRow's check for amplitudes above zero.
    r.reading.valid = true;
    return r;
}

// Done means the scale is finished with, including a row left unverified by the generator's
// limits; Stopped means the operator ended the test.
enum class ScaleResult { Done, Stopped };

// The row's channel, scale and frequency, its lower limit and reading, for the run's record, with the
// resolutions of the reference and the measured reading.
RecordMeasurement BandwidthNumbers(int n, float scale, float frequencyMHz, const GradedRow &graded,
                                   const QList<std::optional<Resolution>> &resolutions);

ScaleResult MeasureScale(Station &station, const BandwidthEntry &entry, int n, size_t i, float divisions,
                         bool automatic, TestOutcome &outcome)
{
    const int scope = station.scope.ScopeDevice;
    const QString c = ChannelName(n);
    const float s = kScales[i];
    DevWrite(station, scope, c + QStringLiteral(":SCA") + NumberText(s));
    // One cycle of 50 kHz lasts 20 us, so it covers five divisions.
    DevWrite(station, scope, QStringLiteral("HOR:MAI:SCA 4E-6"));
    // Applies to 1, 2 and 5 mV/div. High-frequency rejection suits the 50 kHz reference only, so
    // DC coupling is restored before the fast sine is measured.
    if (s < 0.01f)
        DevWrite(station, scope, QStringLiteral("TRIG:MAIN:EDGE:COUP HFR"));
    const float f = TestFrequency(entry, i);
    // Volts peak to peak: 6 divisions at 1 mV/div ask for 6 mV, 5 divisions at 1 V/div for 5 V.
    const float amplitude = divisions * s;
    // A setting the generator cannot give leaves this row unverified; the test goes on without it.
    const auto benchLimit = [&](const QString &reason) {
        // Either path can write a channel's first row, so this page step is repeated before the
        // normal writeRow below. Channel 1 has no earlier channel's rows to print.
        if (i == 0 && n > 1)
            PrintScreen(station, QString());
        outcome.writeRow(station, QLatin1String(kSubtitle), QLatin1String(kHeader), BandwidthLimitRow(n, s, f, reason),
                         BandwidthNumbers(n, s, f, {}, {}));
        return ScaleResult::Done;
    };
    // SetSG returns an empty string on success, otherwise the reason that goes into the row.
    if (const QString limit = SetSG(station, kReferenceMHz, amplitude); !limit.isEmpty())
        return benchLimit(limit);
    // Every stop returns before the row is written, so a half-measured scale leaves none.
    if (station.tests.TestAborted)
        return ScaleResult::Stopped;
    // Only the manual path passes an expected amplitude and a tolerance for it; the automatic path
    // passes zeros.
    if (automatic)
        VerifySource(station, scope, kReferenceMHz, 10, 0, 0);
    else
        VerifySource(station, scope, kReferenceMHz, 10, amplitude, 3);
    if (station.tests.TestAborted)
        return ScaleResult::Stopped;
    const AveragedAmplitude referenceReading = AveragedReading(station, s);
    const BandwidthReading &reference = referenceReading.reading;
    if (station.tests.TestAborted)
        return ScaleResult::Stopped;
    // Averaging is off while the signal changes, so the next average, started by AveragedReading,
    // does not build on the old sine.
    DevWrite(station, scope, QStringLiteral("ACQ:MOD SAM"));
    Pause(station, 1);
    // The comparison is strict: 200 MHz stays at 5 ns/div, one cycle a division, while 250 MHz
    // gets 2 ns/div, two divisions a cycle.
    DevWrite(station, scope, QStringLiteral("HOR:MAI:SEC ") + QLatin1String(f > 200 ? "2E-9" : "5E-9"));
    if (s < 0.01f)
        DevWrite(station, scope, QStringLiteral("TRIG:MAIN:EDGE:COUP DC"));
    // A limit met here discards the reference already read, and the row shows no readings.
    if (const QString limit = SetSG(station, f, 0); !limit.isEmpty())
        return benchLimit(limit);
    if (station.tests.TestAborted)
        return ScaleResult::Stopped;
    // No expected amplitude is given, since the amplitude at this frequency is the quantity under
    // test.
    VerifySource(station, scope, f, 3, 0, 0);
    if (station.tests.TestAborted)
        return ScaleResult::Stopped;
    const AveragedAmplitude measuredReading = AveragedReading(station, s);
    const BandwidthReading &measured = measuredReading.reading;
    if (station.tests.TestAborted)
        return ScaleResult::Stopped;
    DevWrite(station, scope, QStringLiteral("ACQ:MOD SAM"));
    Pause(station, 1);
    const ResultRow row = BandwidthRow(n, s, reference, measured, f);
    if (i == 0 && n > 1)
        PrintScreen(station, QString());
    outcome.writeRow(station, QLatin1String(kSubtitle), QLatin1String(kHeader), row,
                     BandwidthNumbers(n, s, f, row.graded, {referenceReading.resolution, measuredReading.resolution}));
    return ScaleResult::Done;
}

// Needed from channel 2 on; the commands given to OpenTest prepare channel 1. Only the measurement
// sources move, because the types chosen at opening (PK2 and FREQ) stay in force.
void SelectChannel(Station &station, const QString &c)
{
    SendSetup(station, {QStringLiteral("SEL:") + c + QStringLiteral(" ON"), c + QStringLiteral(":IMP FIF"),
                        QStringLiteral("TRIG:MAIN:EDGE:SOU ") + c, QStringLiteral("TRIG:MAIN:LEV 0"),
                        QStringLiteral("MEASU:MEAS1:SOU ") + c + QStringLiteral(";STATE ON"),
                        QStringLiteral("MEASU:MEAS2:SOU ") + c + QStringLiteral(";STATE ON"),
                        QStringLiteral("MEASU:IMM:SOU ") + c});
}

// The generator to CH 1: routed where the bench's compensation data is loaded, otherwise by the
// operator (on the automatic bench the cables are then moved by hand).
bool ConnectGenerator(Station &station, bool automatic, const QString &prompt)
{
    if (automatic) {
        SetRoute(station, QStringLiteral("SG,CH1"));
    } else {
        // Set before the prompt, so the flag stands even if the operator then cancels.
        station.tests.SystemCablingMoved = station.tests.AutoMode;
        OperatorPrompt(station, prompt, MessageFlags::OkCancel);
    }
    return !station.tests.TestAborted;
}

} // namespace

void BandWidth(Station &station)
{
    TestOutcome outcome;
    // Automatic mode without compensation data takes the manual path, with operator prompts.
    const bool automatic = station.tests.AutoMode && station.tests.CompDataLoaded;
    const QString connect = QStringLiteral("Connect the ") + station.roster.SGName + QStringLiteral(" to CH 1.");
    // When OpenTest returns false the test ends here, without outcome.finish().
    if (!OpenTest(station, kTestNumber, QLatin1String(kSubtitle),
                  {QStringLiteral("DIS:GRA FRA"), QStringLiteral("CH1:IMP FIF"), QStringLiteral("HOR:TRIG:POS 30"),
                   QStringLiteral("MEASU:MEAS1:TYP PK2;STATE ON"), QStringLiteral("MEASU:MEAS2:TYP FREQ;STATE ON"),
                   QStringLiteral("MEASU:METH MINM")},
                  [&]() { return ConnectGenerator(station, automatic, connect); }))
        return;
    const int scope = station.scope.ScopeDevice;
    const BandwidthEntry &entry = EntryFor(station.scope.ScopeType);
    const int channels = TestChannelCount(station);
    for (int n = 1; n <= channels; ++n) {
        const QString c = ChannelName(n);
        // Set anew for each channel, because the last scale lowers it to 5.
        float divisions = 6;
        if (n == 1 && station.roster.SGDevice == 0)
            OperatorPrompt(station, QLatin1String(kManualHint), MessageFlags::OkOnly);
        if (n > 1) {
            SelectChannel(station, c);
            if (automatic) {
                SetRoute(station, QStringLiteral("SG,") + c);
            } else {
                OperatorPrompt(station, QStringLiteral("Move the signal to ") + ChannelLabel(n).trimmed()
                                            + QStringLiteral("."), MessageFlags::OkCancel);
                if (station.tests.TestAborted)
                    break;
            }
        }
        for (size_t i = 0; i < kScales.size(); ++i) {
            // True only for 1 V/div, which keeps the demand at 5 Vpp instead of 6.
            if (kScales[i] > 0.5f)
                divisions = 5;
            // Leaves the scale loop only; the channel loop ends at the TestAborted check below.
            if (MeasureScale(station, entry, n, i, divisions, automatic, outcome) == ScaleResult::Stopped)
                break;
        }
        // Placed before the abort check so that the generator is reset after a stop as well.
        ResetSG(station);
        if (station.tests.TestAborted)
            break;
        // Switched off before the next channel is switched on by SelectChannel.
        DevWrite(station, scope, QStringLiteral("SEL:") + c + QStringLiteral(" OFF"));
    }
    // Reached after a stop too, with the rows written so far.
    outcome.finish(station, kTestNumber);
}

namespace {

QString ScaleColumns(int n, float scale)
{
    return QStringLiteral(" ") + ChannelLabel(n).trimmed() + FormatEng(scale, QStringLiteral("V"), 7) + QStringLiteral("/div");
}

QString FrequencyColumn(float frequencyMHz)
{
    // The frequency arrives in MHz and is formatted in Hz: 90 becomes 90,000,000.
    return FormatEng(frequencyMHz * 1000000.0f, QStringLiteral("Hz"), 5) + QStringLiteral("  ");
}

// A row without a reading has no graded.measured and so gets no generator reference, which is why
// the limit path can pass an empty grade and an empty resolution list.
RecordMeasurement BandwidthNumbers(int n, float scale, float frequencyMHz, const GradedRow &graded,
                                   const QList<std::optional<Resolution>> &resolutions)
{
    const QStringList labels{ChannelLabel(n), FormatEng(scale, QStringLiteral("V"), 7) + QStringLiteral("/div"),
                             FrequencyColumn(frequencyMHz)};
    RecordMeasurement numbers = RowNumbers(labels, graded, QStringLiteral("V"));
    // Held against the reading at 50 kHz, not the generator's set amplitude: only how flat the generator
    // stays up to the test frequency enters, as a share of the reading there.
    if (graded.measured)
        numbers.reference = ReadingOf(kGeneratorFlatness, {*graded.measured}, resolutions);
    return numbers;
}

// The width of the dB figure's column.
qsizetype DbColumnWidth()
{
    // Taken from a formatted sample, so a blank cell is as wide as a printed figure and the
    // frequency column stays aligned.
    return (FormatNumber(-3.0f, 1.2f) + QStringLiteral(" dB")).size();
}

} // namespace

// Example: a 6 mV reference prints 4.248 mV in the -3 dB column, and a measured 4.5 mV gives -20 *
// log10(6 / 4.5), about -2.5 dB.
ResultRow BandwidthRow(int n, float scale, const BandwidthReading &reference, const BandwidthReading &measured,
                       float frequencyMHz)
{
    QString row = ScaleColumns(n, scale) + FormatEng(reference.value, QStringLiteral("V"), 504)
        + FormatEng(reference.value * kThreeDb, QStringLiteral("V"), 504)
        + FormatEng(measured.value, QStringLiteral("V/"), 304);
    // Also protects the division and the logarithm below from zero or negative amplitudes.
    const bool gradable = reference.valid && measured.valid && reference.value > 0 && measured.value > 0;
    if (gradable)
        row += FormatNumber(-20.0f * std::log10(reference.value / measured.value), 1.2f) + QStringLiteral(" dB");
    else
        row += QString(DbColumnWidth(), QLatin1Char(' '));
    row += FrequencyColumn(frequencyMHz);
    if (!gradable) {
        // Nothing to hold against a limit: the row fails with no limits and no reading.
        GradedRow failed;
        failed.verdict = RowVerdict::Fail;
        return {row, failed};
    }
    // The 30 is the percentage the amplitude may drop: a 6 mV reference needs at least 4.2 mV,
    // slightly under the printed -3 dB value.
    return {row, GradeRow(reference.value, 30, -1, measured.value)};
}

ResultRow BandwidthLimitRow(int n, float scale, float frequencyMHz, const QString &reason)
{
    // Adds up the widths of the columns BandwidthRow fills: two of the 504 format, one of the 304
    // format and the dB figure. A change to those columns must be repeated here, or the frequency
    // shifts.
    const qsizetype readings = 2 * FormatEng(0, QStringLiteral("V"), 504).size()
        + FormatEng(0, QStringLiteral("V/"), 304).size() + DbColumnWidth();
    return {ScaleColumns(n, scale) + QString(readings, QLatin1Char(' ')) + FrequencyColumn(frequencyMHz), {}, reason};
}
