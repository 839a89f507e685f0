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

} // namespace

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
