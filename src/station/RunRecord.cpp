/*
 * Translates the record's enumerations to their stored names and back, and works out the figures
 * that follow from a record's fields: a standard's error limit, a row's texts and share of
 * tolerance, the shift of the system clock. Each enumeration has one table that serves both
 * directions, so what is written reads back as the same value. Missing data gives an empty
 * optional or text instead of a made-up number.
 */
#include "station/RunRecord.h"

#include <array>
#include <cmath>

namespace {

// A value of an enumeration by its name in the record; the first entry stands for an unknown one.
template <typename Value>
struct Named
{
    Value value;
    const char *name;
};

// The table must hold at least one entry, since a value without a match takes the name of the
// first.
template <typename Value, size_t N>
QString nameIn(const std::array<Named<Value>, N> &names, Value value)
{
    for (const Named<Value> &entry : names)
        if (entry.value == value)
            return QLatin1String(entry.name);
    return QLatin1String(names.front().name);
}

// The match is exact, case included: "pass" is not "PASS" and reads as the first entry's value.
template <typename Value, size_t N>
Value valueIn(const std::array<Named<Value>, N> &names, const QString &name)
{
    for (const Named<Value> &entry : names)
        if (name == QLatin1String(entry.name))
            return entry.value;
    return names.front().value;
}

// These texts are what a stored record is read back by: after a rename, records holding the old
// text would read as None. None has to stay first, as it is the fallback.
constexpr std::array<Named<LimitKind>, 5> kKindNames{{
    {LimitKind::None, "none"},
    {LimitKind::TwoSided, "two-sided"},
    {LimitKind::AtLeast, "at least"},
    {LimitKind::AtMost, "at most"},
    {LimitKind::Count, "count"},
}};

constexpr std::array<Named<StandardFunction>, 5> kFunctionNames{{
    {StandardFunction::None, "none"},
    {StandardFunction::DcVoltage, "DC voltage"},
    {StandardFunction::Frequency, "frequency"},
    {StandardFunction::Amplitude, "amplitude"},
    {StandardFunction::Flatness, "flatness"},
}};

} // namespace

QString StandardFunctionName(StandardFunction function)
{
    return nameIn(kFunctionNames, function);
}

StandardFunction StandardFunctionNamed(const QString &name)
{
    return valueIn(kFunctionNames, name);
}

// The table is static, so the reference stays valid after the call. Its first entry is also the
// name DecisionRuleName gives for an unlisted rule.
const std::array<DecisionRuleChoice, 3> &DecisionRuleChoices()
{
    static constexpr std::array<DecisionRuleChoice, 3> kChoices{{
        {DecisionRule::SimpleAcceptance, "simple acceptance", "Simple acceptance"},
        {DecisionRule::GuardedAcceptance, "guarded acceptance", "Guarded acceptance (w = U)"},
        {DecisionRule::GuardedAtRisk, "guarded acceptance at 2 % risk", "Guarded acceptance at 2 % risk"},
    }};
    return kChoices;
}

QString DecisionRuleName(DecisionRule rule)
{
    for (const DecisionRuleChoice &choice : DecisionRuleChoices())
        if (choice.rule == rule)
            return QLatin1String(choice.name);
    return QLatin1String(DecisionRuleChoices().front().name);
}

namespace {

// None is stored as "", so an empty text and an unknown one both read as no verdict.
constexpr std::array<Named<RowVerdict>, 3> kRowVerdictNames{{
    {RowVerdict::None, ""},
    {RowVerdict::Pass, "PASS"},
    {RowVerdict::Fail, "FAIL"},
}};

constexpr std::array<Named<TestVerdict>, 4> kTestVerdictNames{{
    {TestVerdict::None, ""},
    {TestVerdict::Pass, "PASS"},
    {TestVerdict::Fail, "FAIL"},
    {TestVerdict::Stopped, "STOPPED"},
}};

constexpr std::array<Named<RunState>, 4> kRunStateNames{{
    {RunState::None, ""},
    {RunState::Incomplete, "Incomplete"},
    {RunState::Failed, "Failed"},
    {RunState::Passed, "Passed"},
}};

} // namespace

QString RowVerdictName(RowVerdict verdict)
{
    return nameIn(kRowVerdictNames, verdict);
}

RowVerdict RowVerdictNamed(const QString &name)
{
    return valueIn(kRowVerdictNames, name);
}

QString TestVerdictName(TestVerdict verdict)
{
    return nameIn(kTestVerdictNames, verdict);
}

TestVerdict TestVerdictNamed(const QString &name)
{
    return valueIn(kTestVerdictNames, name);
}

QString RunStateName(RunState state)
{
    return nameIn(kRunStateNames, state);
}

RunState RunStateNamed(const QString &name)
{
    return valueIn(kRunStateNames, name);
}

// An unknown name gives none here, not the first rule, so the caller can tell it from a real
// choice. Only the stored name matches, not the dialog's label.
std::optional<DecisionRule> DecisionRuleNamed(const QString &name)
{
    for (const DecisionRuleChoice &choice : DecisionRuleChoices())
        if (name == QLatin1String(choice.name))
            return choice.rule;
    return std::nullopt;
}

// Pairs each name with a pointer to its member, so code can read or write all the accuracies in
// one loop. Values bound for columnList must follow this same order.
const std::array<StandardAccuracy::Field, 5> &StandardAccuracy::fields()
{
    static constexpr std::array<Field, 5> kFields{{
        {"dcPercent", "dc_percent", &StandardAccuracy::dcPercent},
        {"dcFloor", "dc_floor", &StandardAccuracy::dcFloor},
        {"frequencyPpm", "frequency_ppm", &StandardAccuracy::frequencyPpm},
        {"amplitudePercent", "amplitude_percent", &StandardAccuracy::amplitudePercent},
        {"flatnessPercent", "flatness_percent", &StandardAccuracy::flatnessPercent},
    }};
    return kFields;
}

// Every name brings its own leading comma, so the list can only follow at least one other column.
QString StandardAccuracy::columnList()
{
    QString list;
    for (const Field &field : fields())
        list += QStringLiteral(", ") + QLatin1String(field.column);
    return list;
}

bool StandardAccuracy::read(const QString &text, std::optional<double> *value)
{
    // Cleared first, so a refused text leaves no old number behind. True with no value means not
    // entered; false means the text is no accuracy, as for "-1", "abc" or "inf".
    value->reset();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0)
        return false;
    // "-0" is no accuracy of its own: it is kept, and shown, as 0.
    *value = number + 0.0;
    return true;
}

bool StandardAccuracy::specifies(StandardFunction function) const
{
    switch (function) {
    case StandardFunction::DcVoltage:
        // Either part is enough for DC voltage; limitAt takes the other as 0. An entered 0 still
        // counts as specified.
        return dcPercent.has_value() || dcFloor.has_value();
    case StandardFunction::Frequency:
        return frequencyPpm.has_value();
    case StandardFunction::Amplitude:
        return amplitudePercent.has_value();
    case StandardFunction::Flatness:
        return flatnessPercent.has_value();
    case StandardFunction::None:
        break;
    }
    return false;
}

std::optional<double> StandardAccuracy::limitAt(StandardFunction function, double value) const
{
    // This check is what makes the dereferences below valid. A new function needs its case in
    // specifies() as well as here.
    if (!specifies(function))
        return std::nullopt;
    const double size = std::fabs(value);
    switch (function) {
    case StandardFunction::DcVoltage:
        // The floor is in volts, so the value must be too. With 0.02 % and a floor of 0.00001 V,
        // -0.5 V gives 0.0001 + 0.00001 = 0.00011 V.
        return dcPercent.value_or(0.0) / 100.0 * size + dcFloor.value_or(0.0);
    case StandardFunction::Frequency:
        // Parts per million of the value: 10 ppm at 1000000 Hz allows 10 Hz.
        return *frequencyPpm * 1e-6 * size;
    case StandardFunction::Amplitude:
        return *amplitudePercent / 100.0 * size;
    case StandardFunction::Flatness:
        return *flatnessPercent / 100.0 * size;
    case StandardFunction::None:
        break;
    }
    return std::nullopt;
}

QString LimitKindName(LimitKind kind)
{
    return nameIn(kKindNames, kind);
}

LimitKind LimitKindNamed(const QString &name)
{
    return valueIn(kKindNames, name);
}

std::optional<double> RecordMeasurement::used() const
{
    return ShareUsed({low, high, nominal, kind}, measured);
}

QString RecordMeasurement::valueText(double value) const
{
    // The digit count is passed as 100 + digits, so 5 digits go as 105; 0 asks for the shortest
    // form. The number is narrowed to float, which carries about seven significant digits.
    return FormatEng(static_cast<float>(value), unit, digits > 0 ? static_cast<float>(100 + digits) : 0.0f).trimmed();
}

QString RecordMeasurement::readingText() const
{
    if (!measured)
        return {};
    if (kind != LimitKind::Count)
        return valueText(*measured);
    // valueText takes the unit from its own row, so the unit is cleared on a copy and this row
    // keeps its own.
    RecordMeasurement count = *this;
    count.unit.clear();
    return count.valueText(*measured);
}

bool RunRecord::verified() const
{
    return selfCalibrationRan || !tests.isEmpty();
}

std::optional<double> RunRecord::clockMoved() const
{
    if (!duration || !start.isValid() || !end.isValid())
        return std::nullopt;
    // Positive when the system clock was set forward: 605 s between start and end against a
    // duration of 602 s gives 3. Set back, it comes out negative.
    const double moved = static_cast<double>(start.msecsTo(end)) / 1000.0 - *duration;
    // A shift of exactly one second is still reported; 0.4 s either way is not.
    return std::fabs(moved) >= 1.0 ? std::optional<double>(moved) : std::nullopt;
}
