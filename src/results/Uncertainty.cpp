#include "results/Uncertainty.h"

#include <QStringList>

#include <cmath>

namespace {

constexpr double kCoverage = 2.0;
const double kRootThree = std::sqrt(3.0);

const RecordStandard *standardOf(const QList<RecordStandard> &standards, const QString &role)
{
    for (const RecordStandard &s : standards)
        if (s.role == role)
            return &s;
    return nullptr;
}

QString standardName(const RecordStandard &s)
{
    return s.serial.isEmpty() ? s.makeModel : s.makeModel + QStringLiteral(" serial ") + s.serial;
}

// The standard's part: one rectangular component per value it applied. False (with the reason in the
// row) when the standard is not on the bench or its accuracy for the function was not entered.
bool addStandard(RecordMeasurement &row, const QList<RecordStandard> &standards)
{
    const RowReference &ref = row.reference;
    const RecordStandard *standard = standardOf(standards, ref.role);
    const QString function = StandardFunctionName(ref.function);
    if (!standard) {
        row.noUncertainty = QStringLiteral("no %1 was identified on the bench").arg(ref.role);
        return false;
    }
    if (!standard->accuracy.specifies(ref.function)) {
        row.noUncertainty = QStringLiteral("the register holds no %1 accuracy for the %2 %3")
                                .arg(function, ref.role, standardName(*standard));
        return false;
    }
    for (const double point : ref.points) {
        const double limit = *standard->accuracy.limitAt(ref.function, point);
        row.budget.append({QStringLiteral("%1 %2 at %3").arg(ref.role, function, row.valueText(point)),
                           QStringLiteral("rectangular"), limit / kRootThree});
    }
    return true;
}

void addResolution(RecordMeasurement &row)
{
    const RowReference &ref = row.reference;
    if (!ref.resolution || ref.readings < 1)
        return;
    const double perReading = std::fabs(*ref.resolution) / (2.0 * kRootThree);
    QString source = ref.readings == 1 ? QStringLiteral("scope resolution")
                                       : QStringLiteral("scope resolution, %1 readings").arg(ref.readings);
    if (!ref.resolutionBasis.isEmpty())
        source += QStringLiteral(" (%1)").arg(ref.resolutionBasis);
    row.budget.append({source, QStringLiteral("rectangular"), perReading * std::sqrt(double(ref.readings))});
}

void addSpread(RecordMeasurement &row)
{
    const QList<double> &values = row.reference.repeats;
    const qsizetype n = values.size();
    if (n < 2)
        return;
    double mean = 0;
    for (const double v : values)
        mean += v;
    mean /= double(n);
    double squares = 0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    const double deviation = std::sqrt(squares / double(n - 1));
    row.budget.append({QStringLiteral("spread of %1 readings").arg(n), QStringLiteral("normal"),
                       deviation / std::sqrt(double(n))});
}

std::optional<double> expanded(const RecordMeasurement &row)
{
    double sum = 0;
    for (const UncertaintyComponent &c : row.budget)
        sum += c.value * c.value;
    const double u = kCoverage * std::sqrt(sum);
    if (!std::isfinite(u))
        return std::nullopt;
    return RoundedUp(u);
}

} // namespace

double RoundedUp(double value)
{
    if (!(value > 0) || !std::isfinite(value))
        return value;
    const double step = std::pow(10.0, std::floor(std::log10(value)) - 1);
    // A value already on two digits stays (its binary neighbour above must not round it up a step).
    const double steps = value / step;
    const double whole = std::round(steps);
    const double up = std::fabs(steps - whole) < 1e-9 * whole ? whole : std::ceil(steps);
    return up * step;
}

std::optional<double> TestUncertaintyRatio(const RecordMeasurement &row)
{
    if (!row.uncertainty || !(*row.uncertainty > 0) || row.kind == LimitKind::Count)
        return std::nullopt;
    const double u = *row.uncertainty;
    if (row.kind == LimitKind::TwoSided && row.low && row.high)
        return std::fabs(*row.high - *row.low) / (2.0 * u);
    const std::optional<double> limit = row.kind == LimitKind::AtLeast ? row.low
                                        : row.kind == LimitKind::AtMost ? row.high
                                                                        : std::nullopt;
    if (limit && row.nominal)
        return std::fabs(*limit - *row.nominal) / u;
    return std::nullopt;
}

std::optional<bool> Conformity(const RecordMeasurement &row, DecisionRule rule)
{
    if (row.verdict == RowVerdict::None)
        return std::nullopt;
    const bool passed = row.verdict == RowVerdict::Pass;
    if (rule == DecisionRule::SimpleAcceptance || row.kind == LimitKind::Count)
        return passed;
    if (!row.uncertainty || !row.measured)
        return std::nullopt;
    if (!passed)
        return false;
    const double m = *row.measured;
    const double u = *row.uncertainty;
    if (row.low && m < *row.low + u)
        return false;
    if (row.high && m > *row.high - u)
        return false;
    return true;
}

void AssessRow(RecordMeasurement &row, const QList<RecordStandard> &standards, DecisionRule rule)
{
    row.budget.clear();
    row.uncertainty.reset();
    row.noUncertainty.clear();
    row.tur.reset();
    const RowReference &ref = row.reference;
    if (row.kind == LimitKind::Count)
        row.noUncertainty = QStringLiteral("a count is exact");
    else if (!row.measured)
        row.noUncertainty = QStringLiteral("no reading");
    else if (ref.role.isEmpty())
        row.noUncertainty = QStringLiteral("the reading rests on no reference standard");
    else if (addStandard(row, standards)) {
        addResolution(row);
        addSpread(row);
        row.uncertainty = expanded(row);
        row.tur = TestUncertaintyRatio(row);
    }
    if (!row.uncertainty)
        row.budget.clear();
    row.conforms = Conformity(row, rule);
}
