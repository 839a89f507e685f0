#pragma once

#include "core/Format.h"
#include "core/GradedRow.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The record of one program run: what ran, on which instruments, and every graded row with its numbers.
// It is filled beside the display as the run goes, never read back from the display text.

// What a reference standard does for the procedures, as the lab specified it in the register.
enum class StandardFunction
{
    None,
    DcVoltage,   // percent of output plus a floor
    Frequency,   // frequency and time marks, parts per million
    Amplitude,   // levelled sine amplitude, percent
    Flatness,    // levelled sine flatness against its reference frequency, percent
};

QString StandardFunctionName(StandardFunction function);
StandardFunction StandardFunctionNamed(const QString &name);

// A standard's specified accuracy per function, as the lab entered it; none where nothing was entered
// (nothing is assumed).
struct StandardAccuracy
{
    // Each field by its name in the record's document and its column in the database.
    struct Field
    {
        const char *key;
        const char *column;
        std::optional<double> StandardAccuracy::*value;
    };
    static const std::array<Field, 5> &fields();
    // ", dc_percent, dc_floor, ..." for a statement's column list.
    static QString columnList();

    std::optional<double> dcPercent;
    std::optional<double> dcFloor;   // volts
    std::optional<double> frequencyPpm;
    std::optional<double> amplitudePercent;
    std::optional<double> flatnessPercent;

    bool isEmpty() const { return !dcPercent && !dcFloor && !frequencyPpm && !amplitudePercent && !flatnessPercent; }
    bool specifies(StandardFunction function) const;
    // The limit of the standard's error at a value it applied (in the value's unit); none when the
    // function is not specified.
    std::optional<double> limitAt(StandardFunction function, double value) const;
    bool operator==(const StandardAccuracy &) const = default;
    // An accuracy as the lab enters it: empty (not entered), or a finite number of 0 or more.
    static bool read(const QString &text, std::optional<double> *value);
};

// What a graded row's reading rests on, as its procedure states it.
struct RowReference
{
    QString role;   // the reference standard's role ("calibrator"); empty when the row rests on none
    StandardFunction function = StandardFunction::None;
    QList<double> points;               // the values the standard applied that enter the reading, in the row's unit
    std::optional<double> resolution;   // the step a scope reading resolves, in the row's unit
    int readings = 1;                   // how many readings of that resolution make the row's value
    QList<double> repeats;              // the readings of one value, where the row takes several
    QString resolutionBasis = {};       // how the resolution was found ("1/25 division at 100 mV/div")
    // The row's value is the difference of the readings at the points, all from one output of one
    // standard: its gain error enters fully correlated, its fixed offset cancels.
    bool difference = false;

    bool isEmpty() const { return role.isEmpty() && points.isEmpty() && !resolution && repeats.isEmpty(); }
};

// One entry of a row's uncertainty budget: a standard uncertainty in the row's unit.
struct UncertaintyComponent
{
    QString source;         // "calibrator DC voltage at 350 mV", "scope resolution", "spread of 4 readings"
    QString distribution;   // "rectangular" or "normal"
    double value = 0;
    std::optional<double> degreesOfFreedom = std::nullopt;   // n - 1 for a spread of n readings; none: infinite (Type B)
};

// How a reading is held against its limits for a statement of conformity.
enum class DecisionRule
{
    SimpleAcceptance,    // a reading on or within the limits conforms
    GuardedAcceptance,   // the limits narrowed by the expanded uncertainty (w = U)
    GuardedAtRisk,       // the limits narrowed so far that the specific false-accept risk is at most 2 %
};

// "simple acceptance", "guarded acceptance", "guarded acceptance at 2 % risk".
QString DecisionRuleName(DecisionRule rule);
std::optional<DecisionRule> DecisionRuleNamed(const QString &name);
// Whether the rule narrows the limits by a guard band.
inline bool IsGuarded(DecisionRule rule)
{
    return rule != DecisionRule::SimpleAcceptance;
}

// The rules a lab can choose, each with its name in the settings and its label in the dialog.
struct DecisionRuleChoice
{
    DecisionRule rule;
    const char *name;
    const char *label;
};
const std::array<DecisionRuleChoice, 3> &DecisionRuleChoices();

// A row's verdict as the record stores it: "PASS", "FAIL", or "" without a verdict; any other stored
// text reads as no verdict.
QString RowVerdictName(RowVerdict verdict);
RowVerdict RowVerdictNamed(const QString &name);

// A test's verdict in the run's record.
enum class TestVerdict
{
    None,      // no verdict, or still running
    Pass,
    Fail,
    Stopped,   // the operator stopped it
};

// "PASS", "FAIL", "STOPPED" or ""; any other stored text reads as no verdict.
QString TestVerdictName(TestVerdict verdict);
TestVerdict TestVerdictNamed(const QString &name);

// The state of the run's full sequence.
enum class RunState
{
    None,         // no full sequence ran
    Incomplete,   // begun and not ended, or a test of it ended without a verdict
    Failed,
    Passed,
};

// "Incomplete", "Failed", "Passed" or ""; any other stored text reads as none.
QString RunStateName(RunState state);
RunState RunStateNamed(const QString &name);

// One graded row.
struct RecordMeasurement
{
    QStringList labels;              // the row's own labels: channel, setting, slope...
    LimitKind kind = LimitKind::None;
    std::optional<double> low;       // none for a limit on the other side only
    std::optional<double> high;
    std::optional<double> nominal;   // what the tolerance is taken from: the middle, or a reference reading
    std::optional<double> measured;  // none when the row has no reading
    QString unit;
    int digits = kDefaultDigits;      // significant digits the row shows its numbers with
    RowVerdict verdict = RowVerdict::None;
    QString line;                    // the display line as written

    RowReference reference;                 // what the reading rests on
    QList<UncertaintyComponent> budget;     // the standard uncertainties U is made of
    std::optional<double> uncertainty;      // expanded, at most two significant digits, rounded up
    std::optional<double> coverageFactor;   // k; none in records written before it was kept (they used k = 2)
    std::optional<double> degreesOfFreedom; // effective (Welch-Satterthwaite); none: infinite
    QString coverage;                       // "about 95 %", or "at least 95 %" under one dominant rectangular part
    std::optional<double> risk;             // the probability that the true value lies outside the limits
    QString noUncertainty;                  // why a graded row has no U
    std::optional<double> tur;              // test uncertainty ratio: the tolerance's span over 2U
    std::optional<bool> conforms;           // under the run's rule; none without a verdict (or without U, guarded)

    static constexpr int kDefaultDigits = 5;

    // The share of the tolerance used, in percent: |measured - nominal| / |limit - nominal| x 100, with
    // the limit on the reading's side. A reading on the far side of the nominal from a one-sided limit
    // used none of it. None for a count, without a nominal or without a reading.
    std::optional<double> used() const;
    // A number of the row with the significant digits it shows and its unit with its prefix ("4.2202 mV");
    // without digits the shortest form, as for a count.
    QString valueText(double value) const;
    // The reading as the row shows it: a count's unit stands with its limit, its reading is the number
    // alone. Empty without a reading.
    QString readingText() const;
};

QString LimitKindName(LimitKind kind);
LimitKind LimitKindNamed(const QString &name);

struct RecordTest
{
    QString name;
    QDateTime start;
    QDateTime end;
    TestVerdict verdict = TestVerdict::None;   // none while running
    QString phase;     // "as found", "as left", or "" outside an as-found and as-left run
    QList<RecordMeasurement> measurements;

    static constexpr const char *kAsFound = "as found";
    static constexpr const char *kAsLeft = "as left";
    bool asFound() const { return phase == QLatin1String(kAsFound); }
    bool asLeft() const { return phase == QLatin1String(kAsLeft); }

    // The test's name, with its phase where it has one ("Offset (as found)").
    QString title() const { return TitleOf(name, phase); }
    static QString TitleOf(const QString &name, const QString &phase)
    {
        return phase.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, phase);
    }
};

// An instrument found at start-up.
struct RecordInstrument
{
    QString role;   // "attenuator", "generator", "calibration generator", "calibrator", "signal router"
    int address = 0;
    QString identification;   // the instrument's reply, verbatim
    QString name;             // make and model as the program identified it ("Fluke 5100A/B")
};

// A reference standard as the run used it: the register's entry its instrument was matched to, or the
// instrument alone when the register holds none for it.
struct RecordStandard
{
    QString role;
    QString makeModel;
    QString serial;
    QString certificate;      // the number of its calibration certificate
    QString calibratingLab;
    QDate calibrated;
    QDate due;
    bool registered = false;  // found in the register
    StandardAccuracy accuracy;

    // Its calibration had run out on the day given.
    bool overdueOn(const QDate &day) const { return registered && due.isValid() && day.isValid() && due < day; }
};

// What the lab states of the item and the bench for this calibration; empty or none where it was not
// given (nothing is invented for an unattended run).
struct CalibrationDetails
{
    QString customerName;
    QString customerAddress;
    QDate received;
    QString condition;                  // the item's condition as received
    std::optional<double> temperature;  // ambient, degrees Celsius
    std::optional<double> humidity;     // relative, percent

    bool isEmpty() const
    {
        return customerName.isEmpty() && customerAddress.isEmpty() && !received.isValid() && condition.isEmpty()
               && !temperature && !humidity;
    }
};

struct RecordFile
{
    QString name;
    QDateTime modified;
};

struct RunRecord
{
    static constexpr int kSchema = 3;

    QString runId;   // made when the run starts; the key that keeps a record from being stored twice

    QString programName;
    QString programVersion;
    QString programBuild;
    QString host;
    QString user;

    QDateTime start;   // when the run's first test, sequence or self calibration began
    QDateTime end;
    // Seconds from start to end on the monotonic clock, which no setting of the system's clock moves;
    // none in a record that did not keep it (older ones, a run recovered from its journal).
    std::optional<double> duration;
    // "INTERRUPTED" for a run whose program ended before the run did (kept from its journal at the next
    // start: its running test has no verdict); "" for a run that ended as the program meant it to.
    QString state;
    QString bench;   // "sim:auto", "gpib:libgpib.so.0", "prologix:HOST"
    QString mode;    // "automatic" or "manual"
    QString operatorName;
    QString serial;
    QString comments;
    QString log;

    QString scopeModel;
    QString scopeFirmware;
    QString scopeSerial;
    int scopeAddress = 0;
    QString scopeIdentification;

    QList<RecordInstrument> instruments;   // the bench's reference instruments (never the scope)
    QList<RecordFile> compensationFiles;
    QList<RecordStandard> standards;   // the reference instruments as the register knows them
    CalibrationDetails details;

    bool selfCalibrationRan = false;
    QString selfCalibrationResult;
    bool selfCalibrationPassed = false;
    double selfCalibrationSeconds = 0;

    DecisionRule decisionRule = DecisionRule::SimpleAcceptance;
    QList<RecordTest> tests;
    RunState sequenceVerdict = RunState::None;

    static constexpr const char *kInterrupted = "INTERRUPTED";

    // Something was verified: a test began, or a self calibration ran. A full sequence stopped before its
    // first test (at its log's question) measured nothing and is no run to keep.
    bool verified() const;
    // How far the system clock moved against the monotonic one during the run (end - start - duration),
    // in seconds; none when it moved less than a second or the duration is not known.
    std::optional<double> clockMoved() const;
};
