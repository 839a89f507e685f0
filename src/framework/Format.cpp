/*
 * Lets snprintf round a value to the wanted significant digits in exponent form, then lays those
 * digits out again as fixed or exponent text. The single and double versions differ only in the
 * number of digits.
 */
#include "framework/Format.h"

#include <cmath>
#include <cstdio>

namespace {

// The rule for any precision: digits significant digits at most.
QString numberTextWithDigits(double value, int digits)
{
    if (std::isnan(value))
        return QStringLiteral(" NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral(" INF");
    const QString sign = std::signbit(value) && value != 0 ? QStringLiteral("-") : QStringLiteral(" ");
    const double a = std::fabs(value);
    if (a == 0)
        return QStringLiteral(" 0");

    // Mantissa digits and decimal exponent, rounded to the significant digits.
    char buffer[64];
    // With 7 digits, 1234.5 becomes "1.234500e+03": the exponent is 3 and the mantissa, without
    // its point and trailing zeros, is "12345".
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, a);
    QString text = QString::fromLatin1(buffer);
    const qsizetype ePos = text.indexOf(QLatin1Char('e'));
    const int exponent = text.mid(ePos + 1).toInt();
    QString mantissa = text.left(ePos).remove(QLatin1Char('.'));
    while (mantissa.size() > 1 && mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);

    // With 7 digits, 12345678 has exponent 7 and becomes " 1.234568E+07"; 0.00005 becomes "
    // 5E-05".
    if (a < 1e-4 || exponent >= digits) {
        QString m = mantissa.left(1);
        if (mantissa.size() > 1)
            m += QLatin1Char('.') + mantissa.mid(1);
        const QString expDigits = QString::number(std::abs(exponent)).rightJustified(2, QLatin1Char('0'));
        return sign + m + QLatin1Char('E') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) + expDigits;
    }
    // 0.05 has exponent -2, so one zero follows the point: " .05".
    if (exponent < 0)
        return sign + QLatin1Char('.') + QString(-exponent - 1, QLatin1Char('0')) + mantissa;
    const int intDigits = exponent + 1;
    // Puts back zeros trimmed from the integer part: 1200 has mantissa "12" and four integer
    // digits, so two are added.
    if (mantissa.size() <= intDigits)
        return sign + mantissa + QString(intDigits - mantissa.size(), QLatin1Char('0'));
    return sign + mantissa.left(intDigits) + QLatin1Char('.') + mantissa.mid(intDigits);
}

} // namespace

QString NumberText(float value)
{
    return numberTextWithDigits(static_cast<double>(value), 7);
}

QString NumberTextDouble(double value)
{
    return numberTextWithDigits(value, 15);
}
