#include "results/Uncertainty.h"

#include "results/Coverage.h"
#include "results/RecordDecimal.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const double kRootThree = std::sqrt(3.0);
// One rectangular part dominates where the others together come to at most this share of it: the sum
// is then nearly rectangular, and k = 2 covers at least 95 % of it.
constexpr double kDominantShare = 0.3;
constexpr const char *kAbout95 = "about 95 %";
constexpr const char *kAtLeast95 = "at least 95 %";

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

// A difference of one standard's outputs: a gain error g moves each output by g |point| with its sign,
// so the difference moves by g (sum of |point|) (correlation +1, the parts add linearly); a fixed
// offset is the same at every point and cancels. What is left of the accuracy at a point beyond its
// value at zero is the gain part.
void addCorrelatedGain(RecordMeasurement &row, const StandardAccuracy &accuracy, const QString &function)
{
    const RowReference &ref = row.reference;
    const double offset = *accuracy.limitAt(ref.function, 0.0);
    double gain = 0;
    QStringList points;
    for (const double point : ref.points) {
        gain += *accuracy.limitAt(ref.function, point) - offset;
        points.append(row.valueText(point));
    }
    row.budget.append({QStringLiteral("%1 %2 gain at %3, correlated (r = 1: the difference of one output; its offset "
                                      "cancels)")
                           .arg(ref.role, function, points.join(QStringLiteral(" and "))),
                       QStringLiteral("rectangular"), gain / kRootThree});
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
    if (ref.difference && ref.points.size() > 1) {
        addCorrelatedGain(row, standard->accuracy, function);
        return true;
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
                       deviation / std::sqrt(double(n)), double(n - 1)});
}

double combined(const QList<UncertaintyComponent> &budget)
{
    double sum = 0;
    for (const UncertaintyComponent &c : budget)
        sum += c.value * c.value;
    return std::sqrt(sum);
}

// Welch-Satterthwaite: u^4 / sum(u_i^4 / dof_i); none (infinite) where every part is Type B.
std::optional<double> effectiveDegrees(const QList<UncertaintyComponent> &budget, double u)
{
    double sum = 0;
    for (const UncertaintyComponent &c : budget)
        if (c.degreesOfFreedom && *c.degreesOfFreedom > 0)
            sum += std::pow(c.value, 4) / *c.degreesOfFreedom;
    if (!(sum > 0))
        return std::nullopt;
    return std::pow(u, 4) / sum;
}

bool rectangularDominates(const QList<UncertaintyComponent> &budget, double u)
{
    const auto largest = std::max_element(budget.begin(), budget.end(), [](const UncertaintyComponent &a,
                                                                           const UncertaintyComponent &b) {
        return a.value < b.value;
    });
    if (largest == budget.end() || largest->distribution != QLatin1String("rectangular"))
        return false;
    const double others = std::sqrt(std::max(0.0, u * u - largest->value * largest->value));
    return others <= kDominantShare * largest->value;
}

// k stated to two decimals, rounded up so U is never short of its coverage.
double statedFactor(double k)
{
    return std::ceil(k * 100.0 - 1e-6) / 100.0;
}

void expand(RecordMeasurement &row)
{
    const double u = combined(row.budget);
    if (!std::isfinite(u) || !CoverBudget(row))
        return;
    row.uncertainty = RoundedUp(*row.coverageFactor * u);
}

// U is never stated below the lab's capability: the CMC at the row's nominal raises it, and says so.
void holdToCmc(RecordMeasurement &row, const QList<LaboratoryCmc> &cmc)
{
    if (!row.uncertainty || !row.nominal)
        return;
    const std::optional<double> floor = LaboratoryCmc::applying(cmc, row.reference.function, *row.nominal);
    if (!floor || !(*floor > *row.uncertainty))
        return;
    const double stated = RoundedUp(*floor);
    row.budget.append({QStringLiteral("laboratory CMC at %1: U %2 from the budget raised to the CMC %3")
                           .arg(row.valueText(*row.nominal), row.valueText(*row.uncertainty), row.valueText(stated)),
                       QLatin1String(kCmcDistribution), 0.0});
    row.uncertainty = stated;
}

// The record's numbers as decimals, so what is stored is what was decided on.
void toDecimals(RecordMeasurement &row)
{
    for (std::optional<double> *n : {&row.low, &row.high, &row.nominal, &row.measured})
        if (*n)
            **n = RecordDecimal(**n);
    for (double &p : row.reference.points)
        p = RecordDecimal(p);
    for (double &p : row.reference.repeats)
        p = RecordDecimal(p);
    if (row.reference.resolution)
        row.reference.resolution = RecordDecimal(*row.reference.resolution);
}

void decimalBudget(RecordMeasurement &row)
{
    for (UncertaintyComponent &c : row.budget)
        c.value = RecordDecimal(c.value);
    if (row.tur)
        row.tur = RecordDecimal(*row.tur);
    if (row.risk)
        row.risk = RecordDecimal(*row.risk);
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
    return RecordDecimal(up * step);
}

bool CoverBudget(RecordMeasurement &row)
{
    const double u = combined(row.budget);
    if (row.budget.isEmpty() || !std::isfinite(u))
        return false;
    row.degreesOfFreedom = effectiveDegrees(row.budget, u);
    if (row.degreesOfFreedom)
        row.degreesOfFreedom = RecordDecimal(std::floor(*row.degreesOfFreedom * 10.0) / 10.0);
    const bool rectangular = rectangularDominates(row.budget, u);
    row.coverageFactor = rectangular ? 2.0 : statedFactor(StudentCoverageFactor(row.degreesOfFreedom));
    row.coverage = QLatin1String(rectangular ? kAtLeast95 : kAbout95);
    return true;
}

std::optional<double> RiskOutside(const RecordMeasurement &row)
{
    if (row.verdict == RowVerdict::None || row.kind == LimitKind::Count || !row.measured || !row.uncertainty)
        return std::nullopt;
    const double k = row.coverageFactor.value_or(2.0);
    return ProbabilityOutside(*row.measured, *row.uncertainty / k, row.low, row.high);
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
    if (!IsGuarded(rule) || row.kind == LimitKind::Count)
        return passed;
    if (!row.uncertainty || !row.measured)
        return std::nullopt;
    if (!passed)
        return false;
    if (rule == DecisionRule::GuardedAtRisk) {
        const std::optional<double> risk = RiskOutside(row);
        return risk ? std::optional<bool>(*risk <= kGuardedRisk) : std::nullopt;
    }
    // The acceptance limits as decimals: a reading on one conforms whatever the binary sum's last bit.
    const double m = RecordDecimal(*row.measured);
    const double u = *row.uncertainty;
    if (row.low && m < RecordDecimal(*row.low + u))
        return false;
    if (row.high && m > RecordDecimal(*row.high - u))
        return false;
    return true;
}

void AssessRow(RecordMeasurement &row, const QList<RecordStandard> &standards, DecisionRule rule,
               const QList<LaboratoryCmc> &cmc)
{
    row.budget.clear();
    row.uncertainty.reset();
    row.coverageFactor.reset();
    row.degreesOfFreedom.reset();
    row.coverage.clear();
    row.risk.reset();
    row.noUncertainty.clear();
    row.tur.reset();
    toDecimals(row);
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
        expand(row);
        holdToCmc(row, cmc);
        row.tur = TestUncertaintyRatio(row);
        row.risk = RiskOutside(row);
    }
    if (!row.uncertainty)
        row.budget.clear();
    decimalBudget(row);
    row.conforms = Conformity(row, rule);
}
