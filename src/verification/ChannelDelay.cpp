#include "verification/ChannelDelay.h"

#include "bus/DeviceMessaging.h"
#include "core/MessageFlags.h"
#include "equipment/Calibrator.h"
#include "equipment/SignalGenerator.h"
#include "equipment/SignalRouter.h"
#include "core/Format.h"
#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"
#include "runner/TestFrame.h"
#include "scope/ScopeControl.h"
#include "scope/SourceVerification.h"
#include "verification/ProcedureSteps.h"
#include "station/Roster.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QChar>
#include <QLatin1Char>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace {

constexpr int kTestNumber = 4;
const char *const kSubtitle = "Test ACQ / 4 of 4";
const char *const kHeader = "DELAY BETWEEN           LIMITS                 MEASURED                PASS/FAIL";

constexpr int kWaitSetupTimeout = 13;    // 10 s
constexpr int kWaitSequenceTimeout = 15; // 100 s
// The instrument's reply when it has no measurement; an unreadable reply counts as one.
constexpr double kNotMeasured = 9.9e37;

// Automatic form: readings averaged per pair, and the wait for each.
constexpr int kReadingCount = 10;
constexpr float kReadingPause = 10.0f;

// Manual form: the sine fed through the coupler, and the smallest amplitude that is a signal.
constexpr float kSineMHz = 250.0f;
constexpr float kSineVpp = 0.5f;
constexpr float kSourceTolerance = 10.0f; // percent
constexpr float kLowAmplitude = 0.25f;
constexpr float kCursorPause = 0.5f;
// The paired cursors' last pass steps this many hundredths of a nanosecond: a crossing is found to
// within one step, which is the reading's resolution (not the digits of the position read back).
constexpr int kFineCursorStep = 2;
constexpr double kFineCursorResolution = kFineCursorStep * 1e-11;

struct ChannelPair
{
    int first;
    int second;
    float limit; // s, either way
    // Automatic form: the route and the commands that put the pair on the measurement.
    const char *route;
    std::array<const char *, 3> commands;
};

const std::array<ChannelPair, 4> kPairs{{
    {1, 2, 2e-10f, "CH1,CH2,CG", {"SEL:CH2 ON", "MEASU:MEAS1:SOURCE1 CH1;SOURCE2 CH2;STATE ON", nullptr}},
    {1, 3, 4.5e-10f, "CH1,CH3,CG", {"SEL:CH2 OFF;CH3 ON", "MEASU:MEAS1:SOURCE2 CH3;STATE ON", nullptr}},
    {1, 4, 4.5e-10f, "CH1,CH4,CG", {"SEL:CH3 OFF;CH4 ON", "MEASU:MEAS1:SOURCE2 CH4;STATE ON", nullptr}},
    {3, 4, 2e-10f, "CH3,CH4,CG",
     {"SEL:CH1 OFF;CH3 ON", "MEASU:MEAS1:SOURCE1 CH3;STATE ON", "TRIG:MAI:EDGE:SOU CH3"}},
}};

// A two-channel model has only the first pair.
size_t PairCount(const Station &station)
{
    return TestChannelCount(station) == 2 ? 1 : kPairs.size();
}

// A pair's delay; not valid when a reading it rests on was missing, so the row fails whatever it shows.
// The reference says what the readings rest on, for the run's record.
struct Delay
{
    float value = 0.0f;
    bool valid = true;
    RowReference reference;
};
using Delays = std::array<Delay, kPairs.size()>;

// Every reading of the test is taken on the 1 ns/div sweep its set-up ends with.
constexpr ReadingSetup kDelaySetup = SecondsPerDivision(1e-9);

// The value of a query, or nothing when the reply holds no number or the instrument had no measurement.
std::optional<float> Reading(Station &station, const QString &query)
{
    const std::optional<double> value = MeasuredValue(QueryMeasured(station, query, kDelaySetup));
    if (!value)
        return std::nullopt;
    return static_cast<float>(*value);
}

void Send(Station &station, const QString &command)
{
    DevWrite(station, station.scope.ScopeDevice, command);
}

QString PairLabel(const ChannelPair &pair)
{
    return QStringLiteral(" ") + ChannelLabel(pair.first).trimmed() + QStringLiteral(" - ") + ChannelLabel(pair.second);
}

ResultRow DelayRow(const ChannelPair &pair, const Delay &delay)
{
    const QString row = PairLabel(pair) + QString(10, QLatin1Char(' ')) + QChar(0x00B1)
        + FormatEng(pair.limit, QStringLiteral(";s"), 3) + FormatEng(delay.value, QStringLiteral("s"), 20)
        + QString(19, QLatin1Char(' '));
    // A delay resting on a missing reading fails with the limits it would have been held against.
    if (!delay.valid)
        return {row, WithoutReading(0.0f, -pair.limit, 0, RowVerdict::Fail)};
    return {row, GradeRow(0.0f, -pair.limit, 0, delay.value)};
}

void WriteRows(Station &station, const Delays &delays, TestOutcome &outcome)
{
    for (size_t p = 0; p < PairCount(station) && !station.tests.TestAborted; ++p) {
        const ResultRow row = DelayRow(kPairs[p], delays[p]);
        RecordMeasurement numbers = RowNumbers({ChannelLabel(kPairs[p].first), ChannelLabel(kPairs[p].second)},
                                               row.graded, QStringLiteral("s"));
        numbers.reference = delays[p].reference;
        outcome.writeRow(station, QLatin1String(kSubtitle), QLatin1String(kHeader), row, numbers);
    }
}

// ---- Automatic form: one edge from the calibration generator to two channels at a time ----------

void SetUpEdgeMeasurement(Station &station)
{
    Send(station, QStringLiteral("HOR:MAI:SEC 200E-9"));
    for (int n = 1; n <= TestChannelCount(station); ++n)
        Send(station, ChannelName(n) + QStringLiteral(":OFFS -0.35;IMP FIF"));
    Send(station, QStringLiteral("MEASU:METH HIST"));
    Send(station, QStringLiteral("MEASU:MEAS1:STATE 1;TYP DEL;DEL:EDGE1 RIS;EDGE2 RIS;DIR FORW"));
    DevWrite(station, station.roster.CalGenDevice, QStringLiteral("MODE EDGE;FREQ  1.0E+6;OUT ON"));
    Send(station, QStringLiteral("HOR:MAI:SEC 1E-9"));
    DevWaitOpc(station, kWaitSetupTimeout);
}

// The mean of the readings plus the system's own skew between the two paths; false when stopped.
bool MeasurePair(Station &station, const ChannelPair &pair, Delay &delay)
{
    SetRoute(station, QLatin1String(pair.route));
    for (const char *command : pair.commands)
        if (command)
            Send(station, QLatin1String(command));
    const int calGen = station.roster.CalGenDevice;
    DevWrite(station, calGen, QStringLiteral("OUT ON"));
    // Double precision: readings of 9.9E37 would overflow a single-precision sum.
    double sum = 0.0;
    QList<double> readings;
    QList<std::optional<Resolution>> resolutions;
    for (int k = 1; k <= kReadingCount; ++k) {
        ShowInfo(station, QStringLiteral("Aquisition") + NumberText(static_cast<float>(k))
                              + QStringLiteral(" of 10 in progress."));
        Send(station, QStringLiteral("TRIG:MAI SETL"));
        Pause(station, kReadingPause);
        const std::optional<ScopeReading> measured = QueryMeasured(station, QStringLiteral("MEASU:MEAS1:VAL?"), kDelaySetup);
        const std::optional<double> value = MeasuredValue(measured);
        const std::optional<float> reading =
            value ? std::optional<float>(static_cast<float>(*value)) : std::nullopt;
        sum += reading.value_or(kNotMeasured);
        if (reading) {
            readings.append(DecimalOf(*reading));
            resolutions.append(measured->resolution);
        }
        if (station.tests.TestAborted)
            break;
    }
    ShowInfo(station, QString());
    DevWrite(station, calGen, QStringLiteral("OUT OFF"));
    if (station.tests.TestAborted)
        return false;
    const float skew = station.roster.SkewTable[static_cast<size_t>(pair.first)][static_cast<size_t>(pair.second)];
    delay.value = static_cast<float>(sum / kReadingCount) + skew;
    // One edge to both channels: the generator's timing enters at the delay itself. The row's value is
    // the mean of the readings, so their spread enters and one reading's resolution.
    delay.reference = ReadingOf(kCalibrationGeneratorTiming, {DecimalOf(delay.value)}, {Coarsest(resolutions)});
    for (const double reading : readings)
        delay.reference.repeats.append(reading + static_cast<double>(skew));
    return true;
}

bool MeasureAutomatic(Station &station, Delays &delays)
{
    SetUpEdgeMeasurement(station);
    for (size_t p = 0; p < PairCount(station); ++p)
        if (!MeasurePair(station, kPairs[p], delays[p]))
            return false;
    return true;
}

// ---- Manual form: one sine to two channels, stored and compared with the cursors ------------------

// The time of the same zero crossing on each stored channel (index 1 is CH1, the reference).
struct CrossingTimes
{
    // Double precision: the reference time is sent back to the scope as the bar's start.
    std::array<double, 5> time{};
    std::array<bool, 5> valid{};
    std::array<std::optional<Resolution>, 5> resolution{};

    // The position read on channel n, as the crossing's time.
    void note(size_t n, std::optional<double> position, std::optional<Resolution> readingResolution, bool found)
    {
        time[n] = position.value_or(kNotMeasured);
        valid[n] = found && position.has_value();
        resolution[n] = readingResolution;
    }

    // The difference of two crossing times of one sine from the generator.
    Delay delay(const ChannelPair &pair) const
    {
        const auto a = static_cast<size_t>(pair.first);
        const auto b = static_cast<size_t>(pair.second);
        Delay d;
        d.value = static_cast<float>(time[b] - time[a]);
        d.valid = valid[a] && valid[b];
        d.reference = ReadingOf(kGeneratorTiming, {DecimalOf(d.value)}, {resolution[a], resolution[b]});
        return d;
    }
};

bool ConnectCoupler(Station &station)
{
    QString text = QStringLiteral("Connect a Dual-Input-Coupler to CH 1 and CH 2.\n"
                                  "Connect a 50 ohm feedthru termination to the center connector of the "
                                  "Dual-Input-Coupler.\n");
    if (station.tests.AutoMode) {
        SetRoute(station, QStringLiteral("CH1,SG"));
        text += QStringLiteral("Connect the system CH1 cable to the 50 ohm termination.");
    } else {
        text += QStringLiteral("Connect the ") + station.roster.SGName + QStringLiteral(" to the 50 ohm termination.");
    }
    OperatorPrompt(station, text, MessageFlags::OkCancel);
    return !station.tests.TestAborted;
}

// False when the operator stopped the test, or the generator cannot give the sine (benchLimit says why).
bool ApplySine(Station &station, QString &benchLimit)
{
    benchLimit = SetSGOrPrompt(station, kSineMHz, kSineVpp);
    if (!benchLimit.isEmpty() || station.tests.TestAborted)
        return false;
    // The handle negated: no warning about a large amplitude error.
    VerifySource(station, -station.scope.ScopeDevice, kSineMHz, kSourceTolerance, kSineVpp, kSourceTolerance);
    return !station.tests.TestAborted;
}

// Waits until the channel shows a signal; false when the operator gave up.
bool AmplitudeChecked(Station &station, int n)
{
    Pause(station, 5);
    std::optional<float> v = Reading(station, QStringLiteral("MEASU:IMM:VAL?"));
    for (int retry = 0; !v || *v <= kLowAmplitude; ++retry) {
        if (retry == kMaxLowSignalPrompts) {
            station.tests.TestAborted = true;
            return false;
        }
        OperatorPrompt(station,
                       QStringLiteral("Low amplitude on ") + ChannelLabel(n).trimmed() + QStringLiteral(".\nCheck setup !"),
                       MessageFlags::OkCancel);
        if (station.tests.TestAborted)
            return false;
        Send(station, QStringLiteral("ACQ:STATE RUN"));
        Pause(station, 3);
        if (station.tests.TestAborted)
            return false;
        v = Reading(station, QStringLiteral("MEASU:IMM:VAL?"));
    }
    return true;
}

void AcquireSingleSequence(Station &station)
{
    ShowInfo(station, QStringLiteral("Please, Wait ..."));
    station.view().setMousePointer(MainView::Pointer::Hourglass);
    Send(station, QStringLiteral("ACQ:STATE STOP"));
    Send(station, QStringLiteral("ACQ:STOPA SEQ"));
    Send(station, QStringLiteral("ACQ:STATE RUN"));
    DevWaitOpc(station, kWaitSequenceTimeout);
    ShowInfo(station, QString());
    station.view().setMousePointer(MainView::Pointer::Default);
}

// Stores CH1 and every further channel as reference waveforms, until the test is stopped.
void AcquireReferences(Station &station)
{
    const int channels = TestChannelCount(station);
    for (int n = 2; n <= channels; ++n) {
        const QString c = ChannelName(n);
        const QString d = QString::number(n);
        Send(station, QStringLiteral("SEL:") + c + QStringLiteral(" ON"));
        Send(station, QStringLiteral("MEASU:IMM:TYP PK2PK;SOURCE ") + c);
        if (!AmplitudeChecked(station, n))
            return;
        AcquireSingleSequence(station);
        Send(station, QStringLiteral("SAVE:") + (n == 2 ? QStringLiteral("WAVEFORM CH1,REF1;") : QString())
                          + QStringLiteral("WAVEFORM ") + c + QStringLiteral(",REF") + d);
        // CH1 goes off with the last channel.
        Send(station, QStringLiteral("SEL:") + c + QStringLiteral(" OFF")
                          + (n == channels ? QStringLiteral(";CH1 OFF") : QString()));
        if (channels == 4 && n < 4) {
            OperatorPrompt(station, QStringLiteral("Move the signal from ") + ChannelLabel(n).trimmed()
                                        + QStringLiteral(" to ") + ChannelLabel(n + 1).trimmed() + QStringLiteral("."),
                           MessageFlags::OkCancel);
            if (station.tests.TestAborted)
                return;
        }
        Send(station, QStringLiteral("ACQ:STOPA RUNST"));
        Send(station, QStringLiteral("ACQ:STATE RUN"));
    }
}

// Old instruments have no paired cursors the program can step: the operator places a vertical bar.
bool UsesVerticalBars(const Station &station)
{
    return ReplyNumber(station.scope.ScopeFirmware) < 2 && station.scope.ScopeType < 5;
}

const char *const kKnobPrompt = "Use the General Purpose knob to move the active cursor to the positive going \n"
                                "zero crossing closest to center screen.";

// The operator puts the active bar on channel n's crossing; nothing when cancelled or unreadable.
void PlaceBarByHand(Station &station, CrossingTimes &times, size_t n)
{
    OperatorPrompt(station, QLatin1String(kKnobPrompt), MessageFlags::OkCancel);
    if (station.tests.TestAborted)
        return;
    const std::optional<ScopeReading> t = QueryMeasured(station, QStringLiteral("CURS:VBA:POSITION1?"), kDelaySetup);
    times.note(n, MeasuredValue(t), ResolutionOf(t), true);
}

void FindCrossingsWithBars(Station &station, const QStringList &showCommands, CrossingTimes &times)
{
    for (const QString &command : {QStringLiteral("DIS:GRA CROSSH"), QStringLiteral("CURS:FUNC VBA"),
                                   QStringLiteral("CURS:VBA:POSITION1 -1E-9"), QStringLiteral("CURS:VBA:POSITION2 -4.9E-9")})
        Send(station, command);
    PlaceBarByHand(station, times, 1);
    for (int n = 2; n <= TestChannelCount(station) && !station.tests.TestAborted; ++n) {
        Send(station, showCommands[n - 2]);
        DevWaitOpc(station, kWaitSetupTimeout);
        // The bar starts just before the reference crossing, so the same crossing is the nearest.
        if (times.valid[1])
            Send(station, QStringLiteral("CURS:VBA:POSITION1 ") + NumberTextDouble(times.time[1] - 1e-9));
        PlaceBarByHand(station, times, static_cast<size_t>(n));
    }
}

// Steps one paired cursor in hundredths of a nanosecond from `from` to `to` until `found` holds for the
// level under it, or the test is stopped. Returns the last position tried (the limit when nothing was
// found); `missing` is set when a level could not be read.
int StepPairedCursor(Station &station, int cursor, int from, int to, int step, float format,
                     const std::function<bool(float)> &found, bool &missing)
{
    const QString position = QStringLiteral("CURS:PAI:POSITION%1 ").arg(cursor);
    const QString level = QStringLiteral("CURS:PAI:HPOS%1?").arg(cursor);
    int last = from;
    for (int t = from; step > 0 ? t <= to : t >= to; t += step) {
        last = t;
        Send(station, position + FormatNumber(static_cast<float>(t) / 100.0f, format) + QStringLiteral("E-9"));
        Pause(station, kCursorPause);
        const std::optional<float> h = Reading(station, level);
        if (!h)
            missing = true;
        else if (found(*h))
            break;
        if (station.tests.TestAborted)
            break;
    }
    return last;
}

std::optional<double> CursorPosition(Station &station, int cursor)
{
    return MeasuredValue(QueryMeasured(station, QStringLiteral("CURS:PAI:POSITION%1?").arg(cursor), kDelaySetup));
}

void FindCrossingsWithPairedCursors(Station &station, const QStringList &showCommands, CrossingTimes &times)
{
    Send(station, QStringLiteral("CURS:FUNC PAI"));
    Send(station, QStringLiteral("MEASU:IMM:TYP MINI;SOU REF1"));
    const std::optional<float> minimum = Reading(station, QStringLiteral("MEASU:IMM:VAL?"));
    bool missing = false;
    // Cursor 1 on REF1: the first point at or above zero, coarse then fine.
    auto atOrAboveZero = [](float h) { return h >= 0.0f; };
    int t = StepPairedCursor(station, 1, -100, 100, 20, 1.1f, atOrAboveZero, missing);
    if (!station.tests.TestAborted)
        StepPairedCursor(station, 1, t - 20, 100, kFineCursorStep, 1.2f, atOrAboveZero, missing);
    if (station.tests.TestAborted)
        return;
    const std::optional<float> level = Reading(station, QStringLiteral("CURS:PAI:HPOS1?"));
    const std::optional<double> reference = CursorPosition(station, 1);
    times.note(1, reference, SearchStep(kFineCursorResolution), !missing && minimum && level);
    Send(station, QStringLiteral("CURS:PAI:SEL CURSOR2"));

    // Cursor 2 on each further channel: back into the trough before the crossing, then up to the level.
    auto nearMinimum = [&minimum](float h) { return minimum && h <= *minimum + 0.1f; };
    auto reachedLevel = [&level](float h) { return level && h >= *level; };
    for (int n = 2; n <= TestChannelCount(station) && !station.tests.TestAborted; ++n) {
        const auto i = static_cast<size_t>(n);
        Send(station, showCommands[n - 2]);
        DevWaitOpc(station, kWaitSetupTimeout);
        missing = false;
        t = StepPairedCursor(station, 2, 0, -200, -10, 1.1f, nearMinimum, missing);
        if (!station.tests.TestAborted)
            t = StepPairedCursor(station, 2, t, 200, 10, 1.1f, reachedLevel, missing);
        if (!station.tests.TestAborted)
            StepPairedCursor(station, 2, t - 14, 200, kFineCursorStep, 1.2f, reachedLevel, missing);
        if (station.tests.TestAborted)
            return;
        const std::optional<double> position = CursorPosition(station, 2);
        times.note(i, position, SearchStep(kFineCursorResolution), !missing && minimum && level);
    }
}

// The commands that show reference waveform n for its cursor search: the previous one goes off,
// except REF1 beside REF2 for the paired cursors.
QStringList ShowReferenceCommands(const Station &station, bool bars)
{
    QStringList commands;
    for (int n = 2; n <= TestChannelCount(station); ++n) {
        const QString prefix = n > 2 || bars ? QStringLiteral("REF%1 OFF;").arg(n - 1) : QString();
        commands << QStringLiteral("SEL:") + prefix + QStringLiteral("REF%1 ON").arg(n);
    }
    return commands;
}

enum class ManualResult { Measured, StoppedEarly, StoppedAtCursors };

ManualResult MeasureManual(Station &station, Delays &delays, QString &benchLimit)
{
    SendSetup(station, {QStringLiteral("MEASU:MEAS1:STATE 1;TYP PK2;SOURCE1 CH1"),
                        QStringLiteral("MEASU:MEAS2:STATE 1;TYP FREQ;SOURCE1 CH1"), QStringLiteral("MEASU:METH MINM"),
                        QStringLiteral("HOR:MAI:SEC 1E-9")});
    if (!ConnectCoupler(station) || !ApplySine(station, benchLimit))
        return ManualResult::StoppedEarly;
    Send(station, QStringLiteral("TRIG:MAI SETL"));
    AcquireReferences(station);
    ResetSG(station);
    if (station.tests.TestAborted)
        return ManualResult::StoppedEarly;
    Send(station, QStringLiteral("SEL:REF1 ON"));
    DevWaitOpc(station, kWaitSetupTimeout);

    const bool bars = UsesVerticalBars(station);
    const QStringList show = ShowReferenceCommands(station, bars);
    CrossingTimes times;
    if (bars)
        FindCrossingsWithBars(station, show, times);
    else
        FindCrossingsWithPairedCursors(station, show, times);
    if (station.tests.TestAborted)
        return ManualResult::StoppedAtCursors;
    for (size_t p = 0; p < PairCount(station); ++p)
        delays[p] = times.delay(kPairs[p]);
    return ManualResult::Measured;
}

} // namespace

void DelayChannels(Station &station)
{
    const bool automatic = station.tests.AutoMode && station.tests.SkewDataLoaded;
    TestOutcome outcome;
    StartTest(station, kTestNumber, QLatin1String(kSubtitle));
    Send(station, QStringLiteral("DIS:GRA FRA"));
    Send(station, QStringLiteral("TRIG:MAI:MOD NORM"));

    Delays delays;
    if (automatic) {
        MeasureAutomatic(station, delays);
    } else {
        station.tests.SystemCablingMoved = station.tests.AutoMode;
        QString benchLimit;
        if (MeasureManual(station, delays, benchLimit) == ManualResult::StoppedEarly) {
            // A sine the generator cannot give: said on the display, and the test has no verdict.
            if (!benchLimit.isEmpty())
                outcome.writeRow(station, QLatin1String(kSubtitle), QLatin1String(kHeader), {{}, {}, benchLimit});
            EndOfTest(station, -1, TestResult::NoVerdict);
            return;
        }
    }
    WriteRows(station, delays, outcome);
    ResetCalGenerator(station);
    if (station.tests.TestAborted)
        outcome.abandon();
    EndOfTest(station, kTestNumber, outcome.value());
}
