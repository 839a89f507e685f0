/*
 * Turns the parts of an uncertainty assessment into JSON and back: a standard's accuracies, a
 * row's reference and its budget. Each writer has a reader that uses the same keys, and the text
 * functions at the end carry the objects and arrays as strings. Reading reports no errors: a
 * missing or mistyped entry becomes an empty or default value, so a caller can't tell it from one
 * never entered.
 */
#include "results/UncertaintyJson.h"

#include "results/RecordDecimal.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

// JSON has no infinity or NaN, so such numbers are left out and the array may be shorter than the
// list.
QJsonArray numbersArray(const QList<double> &numbers)
{
    QJsonArray a;
    for (const double n : numbers)
        if (std::isfinite(n))
            a.append(n);
    return a;
}

QList<double> numbersOf(const QJsonValue &value)
{
    QList<double> numbers;
    for (const QJsonValue &n : value.toArray())
        if (n.isDouble())
            numbers.append(n.toDouble());
    return numbers;
}

} // namespace

QJsonValue JsonNumber(const std::optional<double> &number)
{
    // A number that is absent or not finite is written as null, so its key stays in the object;
    // JsonNumberOf() reads null as no value.
    return number && std::isfinite(*number) ? QJsonValue(RecordDecimal(*number)) : QJsonValue();
}

std::optional<double> JsonNumberOf(const QJsonValue &value)
{
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

QJsonObject AccuracyObject(const StandardAccuracy &accuracy)
{
    QJsonObject o;
    // Writer and reader walk the same field list, so a field added there is both stored and read
    // back.
    for (const StandardAccuracy::Field &f : StandardAccuracy::fields())
        o.insert(QLatin1String(f.key), JsonNumber(accuracy.*f.value));
    return o;
}

StandardAccuracy AccuracyOf(const QJsonObject &o)
{
    StandardAccuracy accuracy;
    for (const StandardAccuracy::Field &f : StandardAccuracy::fields())
        accuracy.*f.value = JsonNumberOf(o.value(QLatin1String(f.key)));
    return accuracy;
}

QJsonObject ReferenceObject(const RowReference &r)
{
    return QJsonObject{
        {QStringLiteral("role"), r.role},
        {QStringLiteral("function"), StandardFunctionName(r.function)},
        {QStringLiteral("points"), numbersArray(r.points)},
        {QStringLiteral("resolution"), JsonNumber(r.resolution)},
        {QStringLiteral("resolutionBasis"), r.resolutionBasis},
        {QStringLiteral("readings"), r.readings},
        {QStringLiteral("repeats"), numbersArray(r.repeats)},
        {QStringLiteral("difference"), r.difference},
    };
}

RowReference ReferenceOf(const QJsonObject &o)
{
    RowReference r;
    r.role = o.value(QStringLiteral("role")).toString();
    r.function = StandardFunctionNamed(o.value(QStringLiteral("function")).toString());
    r.points = numbersOf(o.value(QStringLiteral("points")));
    r.resolution = JsonNumberOf(o.value(QStringLiteral("resolution")));
    r.resolutionBasis = o.value(QStringLiteral("resolutionBasis")).toString();
    // A missing or non-whole count reads as 1, and the rest is held to 0 to 1000: -3 becomes 0 and
    // 5000 becomes 1000. At 0 the resolution adds no part to the budget.
    r.readings = std::clamp(o.value(QStringLiteral("readings")).toInt(1), 0, 1000);
    r.repeats = numbersOf(o.value(QStringLiteral("repeats")));
    r.difference = o.value(QStringLiteral("difference")).toBool(false);
    return r;
}

QJsonArray BudgetArray(const QList<UncertaintyComponent> &budget)
{
    QJsonArray a;
    for (const UncertaintyComponent &c : budget)
        a.append(QJsonObject{{QStringLiteral("source"), c.source},
                             {QStringLiteral("distribution"), c.distribution},
                             {QStringLiteral("value"), JsonNumber(c.value)},
                             {QStringLiteral("degreesOfFreedom"), JsonNumber(c.degreesOfFreedom)}});
    return a;
}

QList<UncertaintyComponent> BudgetOf(const QJsonArray &a)
{
    QList<UncertaintyComponent> budget;
    for (const QJsonValue &v : a) {
        const QJsonObject o = v.toObject();
        // A missing value reads as 0, but missing degrees of freedom stay unset: that marks a part
        // which doesn't enter the sum for the effective degrees of freedom.
        budget.append({o.value(QStringLiteral("source")).toString(), o.value(QStringLiteral("distribution")).toString(),
                       o.value(QStringLiteral("value")).toDouble(),
                       JsonNumberOf(o.value(QStringLiteral("degreesOfFreedom")))});
    }
    return budget;
}

QString CompactText(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString CompactText(const QJsonArray &a)
{
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QJsonObject ObjectOfText(const QString &text)
{
    // Text that doesn't parse, or that holds an array, gives an empty object, from which
    // ReferenceOf() builds a row reference of defaults.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QJsonArray ArrayOfText(const QString &text)
{
    // Likewise an empty array for anything but an array, which BudgetOf() turns into an empty
    // budget.
    return QJsonDocument::fromJson(text.toUtf8()).array();
}
