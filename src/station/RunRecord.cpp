#include "station/RunRecord.h"

#include <array>
#include <cmath>

namespace {

struct KindName
{
    LimitKind kind;
    const char *name;
};

constexpr std::array<KindName, 5> kKindNames{{
    {LimitKind::None, "none"},
    {LimitKind::TwoSided, "two-sided"},
    {LimitKind::AtLeast, "at least"},
    {LimitKind::AtMost, "at most"},
    {LimitKind::Count, "count"},
}};

struct FunctionName
{
    StandardFunction function;
    const char *name;
};

constexpr std::array<FunctionName, 5> kFunctionNames{{
    {StandardFunction::None, "none"},
    {StandardFunction::DcVoltage, "DC voltage"},
    {StandardFunction::Frequency, "frequency"},
    {StandardFunction::Amplitude, "amplitude"},
    {StandardFunction::Flatness, "flatness"},
}};

} // namespace

QString StandardFunctionName(StandardFunction function)
{
    for (const FunctionName &entry : kFunctionNames)
        if (entry.function == function)
            return QLatin1String(entry.name);
    return QStringLiteral("none");
}

StandardFunction StandardFunctionNamed(const QString &name)
{
    for (const FunctionName &entry : kFunctionNames)
        if (name == QLatin1String(entry.name))
            return entry.function;
    return StandardFunction::None;
}

QString DecisionRuleName(DecisionRule rule)
{
    return rule == DecisionRule::GuardedAcceptance ? QStringLiteral("guarded acceptance")
                                                   : QStringLiteral("simple acceptance");
}

std::optional<DecisionRule> DecisionRuleNamed(const QString &name)
{
    if (name == QLatin1String("simple acceptance"))
        return DecisionRule::SimpleAcceptance;
    if (name == QLatin1String("guarded acceptance"))
        return DecisionRule::GuardedAcceptance;
    return std::nullopt;
}

bool StandardAccuracy::specifies(StandardFunction function) const
{
    switch (function) {
    case StandardFunction::DcVoltage:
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
    if (!specifies(function))
        return std::nullopt;
    const double size = std::fabs(value);
    switch (function) {
    case StandardFunction::DcVoltage:
        return dcPercent.value_or(0.0) / 100.0 * size + dcFloor.value_or(0.0);
    case StandardFunction::Frequency:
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
    for (const KindName &entry : kKindNames)
        if (entry.kind == kind)
            return QLatin1String(entry.name);
    return QStringLiteral("none");
}

LimitKind LimitKindNamed(const QString &name)
{
    for (const KindName &entry : kKindNames)
        if (name == QLatin1String(entry.name))
            return entry.kind;
    return LimitKind::None;
}

std::optional<double> RecordMeasurement::used() const
{
    if (!measured || !std::isfinite(*measured) || !nominal || kind == LimitKind::Count)
        return std::nullopt;
    const double m = *measured;
    const double middle = *nominal;
    std::optional<double> limit;
    if (kind == LimitKind::TwoSided)
        limit = m >= middle ? high : low;
    else if (kind == LimitKind::AtLeast)
        limit = low;
    else if (kind == LimitKind::AtMost)
        limit = high;
    if (!limit)
        return std::nullopt;
    const double span = *limit - middle;
    if (!(std::fabs(span) > 0))
        return std::nullopt;
    // Towards the limit counts; away from it (beyond the nominal of a one-sided limit) uses nothing.
    const double towards = (m - middle) / span;
    return 100.0 * (kind == LimitKind::TwoSided ? std::fabs(towards) : std::max(0.0, towards));
}

QString RecordMeasurement::valueText(double value) const
{
    return FormatEng(static_cast<float>(value), unit, digits > 0 ? static_cast<float>(100 + digits) : 0.0f).trimmed();
}

QString RecordMeasurement::readingText() const
{
    if (!measured)
        return {};
    if (kind != LimitKind::Count)
        return valueText(*measured);
    RecordMeasurement count = *this;
    count.unit.clear();
    return count.valueText(*measured);
}
