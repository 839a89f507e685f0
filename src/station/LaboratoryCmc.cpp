/*
 * Parses the CMC setting into entries and finds the figure that applies to a nominal value.
 * readAll cuts the text at ";" and gives each piece to read, which either returns a full entry or
 * explains its refusal, so one bad entry does not cost the others. applying then searches the
 * resulting list by function and span.
 */
#include "station/LaboratoryCmc.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

// problem must point to a string; it is written only when the entry is refused.
std::optional<LaboratoryCmc> LaboratoryCmc::read(const QString &entry, QString *problem)
{
    const QStringList fields = entry.split(QLatin1Char(','));
    LaboratoryCmc cmc;
    cmc.function = StandardFunctionNamed(fields.value(0).trimmed());
    if (cmc.function == StandardFunction::None) {
        *problem = QStringLiteral("\"%1\" is no function (DC voltage, frequency, amplitude or flatness)")
                       .arg(fields.value(0).trimmed());
        return std::nullopt;
    }
    // DC voltage takes a percent and a floor, as the register does; the others one figure.
    const qsizetype figures = cmc.function == StandardFunction::DcVoltage ? 2 : 1;
    // Function, low and high make three fields, and at least one figure must follow. DC voltage
    // may have 4 or 5 fields, so its floor can be left out; the others have exactly 4.
    if (fields.size() < 4 || fields.size() > 3 + figures) {
        *problem = figures == 2 ? QStringLiteral("DC voltage takes a low, a high, a percent and a floor in volts")
                                : QStringLiteral("%1 takes a low, a high and one accuracy")
                                      .arg(StandardFunctionName(cmc.function));
        return std::nullopt;
    }
    std::optional<double> low;
    std::optional<double> high;
    // A true return from StandardAccuracy::read is not taken as proof of a number, so both
    // optionals are tested before they are dereferenced. Equal ends pass: a span may be a single
    // value.
    if (!StandardAccuracy::read(fields[1], &low) || !StandardAccuracy::read(fields[2], &high) || !low || !high
        || *low > *high) {
        *problem = QStringLiteral("the range \"%1 to %2\" is no span (two numbers, 0 or more, low first)")
                       .arg(fields[1].trimmed(), fields[2].trimmed());
        return std::nullopt;
    }
    cmc.low = *low;
    cmc.high = *high;
    const std::array<std::optional<double> StandardAccuracy::*, 2> dc{&StandardAccuracy::dcPercent,
                                                                      &StandardAccuracy::dcFloor};
    for (qsizetype i = 3; i < fields.size(); ++i) {
        // The field count checked above keeps the index at 0 or 1. In "DC voltage, 0.001, 10,
        // 0.005, 0.00002" the 0.005 goes to dcPercent and the 0.00002 to dcFloor; for other
        // functions the table's choice is replaced below.
        std::optional<double> StandardAccuracy::*field = dc[std::size_t(i - 3)];
        if (cmc.function == StandardFunction::Frequency)
            field = &StandardAccuracy::frequencyPpm;
        else if (cmc.function == StandardFunction::Amplitude)
            field = &StandardAccuracy::amplitudePercent;
        else if (cmc.function == StandardFunction::Flatness)
            field = &StandardAccuracy::flatnessPercent;
        if (!StandardAccuracy::read(fields[i], &(cmc.accuracy.*field))) {
            *problem = QStringLiteral("\"%1\" is no accuracy (a number, 0 or more)").arg(fields[i].trimmed());
            return std::nullopt;
        }
    }
    // Catches figures that were read without error but left the function with no accuracy.
    if (!cmc.accuracy.specifies(cmc.function)) {
        *problem = QStringLiteral("no accuracy entered");
        return std::nullopt;
    }
    return cmc;
}

QList<LaboratoryCmc> LaboratoryCmc::readAll(const QString &setting, QStringList *problems)
{
    QList<LaboratoryCmc> entries;
    for (const QString &entry : setting.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops only pieces with no characters; one of blanks, as after a final ";
        // ", is passed over here without being reported.
        if (entry.trimmed().isEmpty())
            continue;
        QString problem;
        if (const std::optional<LaboratoryCmc> cmc = read(entry, &problem))
            entries.append(*cmc);
        else
            problems->append(QStringLiteral("entry \"%1\": %2").arg(entry.trimmed(), problem));
    }
    return entries;
}

std::optional<double> LaboratoryCmc::applying(const QList<LaboratoryCmc> &cmc, StandardFunction function, double nominal)
{
    // Stays empty when nothing applies, which differs from a CMC of 0. Spans include their ends,
    // so at 10 both "0.1 to 10" and "10 to 100" apply and the larger figure wins. The span is
    // compared with the magnitude, so -5 falls within 0.001 to 10.
    std::optional<double> largest;
    const double size = std::fabs(nominal);
    for (const LaboratoryCmc &entry : cmc)
        if (entry.function == function && size >= entry.low && size <= entry.high)
            if (const std::optional<double> at = entry.accuracy.limitAt(function, nominal))
                largest = std::max(largest.value_or(0.0), *at);
    return largest;
}

QString LaboratoryCmc::spanText() const
{
    // The shortest form that reads back as the same number keeps 0.001 from gaining padding zeros
    // or losing digits.
    return QStringLiteral("%1 %2 to %3")
        .arg(StandardFunctionName(function))
        .arg(low, 0, 'g', QLocale::FloatingPointShortest)
        .arg(high, 0, 'g', QLocale::FloatingPointShortest);
}
