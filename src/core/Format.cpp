#include "core/Format.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace {

// Single precision carries 7 significant digits, double precision 15.
constexpr int kSingleDigits = 7;
constexpr int kDoubleDigits = 15;

// A width or decimals code can come from anywhere: keep the field to a size a line can show.
constexpr double kMaxWidth = 255;
constexpr int kMaxDecimals = 10;

// A magnitude rounded to a number of significant digits: its digits without trailing zeros ("25") and the
// decimal exponent of the first one (-1 for 0.25). Zero is "0" with exponent 0.
struct DecimalForm
{
    QString digits;
    int exponent = 0;
};

DecimalForm decimalForm(double magnitude, int significantDigits)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", significantDigits - 1, magnitude);
    const QString text = QString::fromLatin1(buffer);
    const qsizetype ePos = text.indexOf(QLatin1Char('e'));
    DecimalForm form;
    form.exponent = text.mid(ePos + 1).toInt();
    form.digits = text.left(ePos).remove(QLatin1Char('.'));
    while (form.digits.size() > 1 && form.digits.endsWith(QLatin1Char('0')))
        form.digits.chop(1);
    return form;
}

QString signOf(double value)
{
    return value < 0 ? QStringLiteral("-") : QStringLiteral(" ");
}

QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral(" NaN");
    return signOf(value) + QStringLiteral("INF");
}

// The number-to-text rule for any precision.
QString numberTextWithDigits(double value, int significantDigits)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (value == 0)
        return QStringLiteral(" 0");
    const QString sign = signOf(value);
    const DecimalForm form = decimalForm(std::fabs(value), significantDigits);
    const QString &digits = form.digits;

    // The thresholds apply to the value as shown: 0.0001 in single precision is a hair below it.
    if (form.exponent < -4 || form.exponent >= significantDigits) {
        QString mantissa = digits.left(1);
        if (digits.size() > 1)
            mantissa += QLatin1Char('.') + digits.mid(1);
        const QString exponentDigits =
            QString::number(std::abs(form.exponent)).rightJustified(2, QLatin1Char('0'));
        return sign + mantissa + QLatin1Char('E') + QLatin1Char(form.exponent < 0 ? '-' : '+') + exponentDigits;
    }
    if (form.exponent < 0)
        return sign + QLatin1Char('.') + QString(-form.exponent - 1, QLatin1Char('0')) + digits;
    const int integerDigits = form.exponent + 1;
    if (digits.size() <= integerDigits)
        return sign + digits + QString(integerDigits - digits.size(), QLatin1Char('0'));
    return sign + digits.left(integerDigits) + QLatin1Char('.') + digits.mid(integerDigits);
}

// Free format: the number-to-text rule with a zero before the point of a fraction (" 0.25").
QString freeFormat(float value)
{
    QString text = NumberText(value);
    if (text.size() > 1 && text.at(1) == QLatin1Char('.'))
        text.insert(1, QLatin1Char('0'));
    return text;
}

// A magnitude rounded (half = 0.5) or truncated (half = 0) at a number of decimals, as digits.
struct RoundedMagnitude
{
    QString integerDigits;   // "0" below 1
    QString decimals;        // exactly as many digits as asked for
};

// Works on the value as shown (7 significant digits), so 2.675 rounds up to 2.68 although the single
// nearest to it lies below. The scaled value is held in single precision as the rounding step is.
RoundedMagnitude roundMagnitude(float magnitude, int decimals, double half)
{
    const DecimalForm form = decimalForm(magnitude, kSingleDigits);
    const int shift = form.exponent - static_cast<int>(form.digits.size() - 1) + decimals;
    QString scaled;
    if (shift >= 0) {
        // Already a whole number at this many decimals: nothing to round. Writing the digits out keeps
        // 1E+38 readable instead of showing the binary noise of its nearest single.
        scaled = form.digits + QString(shift, QLatin1Char('0'));
    } else {
        // Fewer than 7 integer digits here, so the single holds the fraction the rounding needs.
        const float product = static_cast<float>(form.digits.toDouble() / std::pow(10.0, -shift));
        scaled = QString::number(std::floor(static_cast<double>(product) + half), 'f', 0);
    }
    while (scaled.size() > 1 && scaled.startsWith(QLatin1Char('0')))
        scaled.remove(0, 1);
    scaled = scaled.rightJustified(decimals + 1, QLatin1Char('0'));
    return {scaled.left(scaled.size() - decimals), scaled.right(decimals)};
}

// Digits of the integer part of a magnitude, 1 below 1.
int integerDigitCount(float magnitude)
{
    if (magnitude < 1)
        return 1;
    return static_cast<int>(QString::number(std::floor(static_cast<double>(magnitude)), 'f', 0).size());
}

int clampedWidth(double width)
{
    return static_cast<int>(std::clamp(width, 0.0, kMaxWidth));
}

// The field a width and decimals code gives.
struct Field
{
    int width = 0;          // integer part with its sign position
    int decimals = 0;
    bool extraSpace = false; // a whole number in significant-digit mode lines up with decimal results
};

Field fixedField(float code)
{
    const double w = std::floor(static_cast<double>(code));
    Field field;
    field.width = clampedWidth(w);
    field.decimals = std::clamp(static_cast<int>(std::lround((code - w) * 10)), 0, kMaxDecimals);
    return field;
}

// Significant-digit mode: as many decimals as the digits left after the integer part allow, one fewer
// when rounding carries into a new integer digit (9.996 at 3 digits is 10.0).
Field significantField(float magnitude, bool finite, double code, int significantDigits, double half)
{
    int n = finite ? integerDigitCount(magnitude) : 1;
    int g = std::clamp(significantDigits - n, 0, kMaxDecimals);
    if (finite && g > 0 && roundMagnitude(magnitude, g, half).integerDigits.size() > n) {
        ++n;
        --g;
    }
    Field field;
    field.extraSpace = g == 0;
    field.width = clampedWidth(std::floor(code / 100) + n - 1);
    field.decimals = g;
    return field;
}

QString fieldText(float value, const Field &field, double half)
{
    const QString lead = field.extraSpace ? QStringLiteral(" ") : QString();
    const int decimalsWidth = field.decimals > 0 ? field.decimals + 1 : 0;
    if (!std::isfinite(value)) {
        // No digits to show: the word takes the place the number would have had.
        const int width = std::max(field.width, 2) + decimalsWidth;
        return lead + nonFiniteText(value).rightJustified(width);
    }
    const RoundedMagnitude rounded = roundMagnitude(std::fabs(value), field.decimals, half);
    int width = field.width;
    const int m = static_cast<int>(rounded.integerDigits.size());
    if (width <= m)
        width = m + 1;
    QString text = lead + (signOf(value) + rounded.integerDigits).rightJustified(width);
    if (field.decimals > 0)
        text += QLatin1Char('.') + rounded.decimals;
    return text;
}

// The engineering ranges by scaling index 1..9: below this magnitude, multiply by this, show this prefix.
struct EngRange
{
    float below;
    double factor;
    const char16_t *prefix;
};

constexpr int kNoPrefixIndex = 5;
constexpr int kLastIndex = 9;

constexpr EngRange kEngRanges[kLastIndex] = {
    {1e-9f, 1e12, u"p"},
    {1e-6f, 1e9, u"n"},
    {1e-3f, 1e6, u"\u00B5"},
    {1.0f, 1e3, u"m"},
    {1e3f, 1.0, u""},
    {1e6f, 1e-3, u"k"},
    {1e9f, 1e-6, u"M"},
    {1e12f, 1e-9, u"G"},
    {std::numeric_limits<float>::infinity(), 1e-12, u"T"},
};

const EngRange &engRange(int index)
{
    return kEngRanges[index - 1];
}

// The scaling index of a value; zero and values with no magnitude (infinity, NaN) take no prefix.
int engIndex(float value)
{
    const float magnitude = std::fabs(value);
    if (magnitude == 0 || !std::isfinite(magnitude))
        return kNoPrefixIndex;
    int index = 1;
    while (index < kLastIndex && !(magnitude < engRange(index).below))
        ++index;
    return index;
}

QString trimmedLeft(QString text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n) == QLatin1Char(' '))
        ++n;
    return text.mid(n);
}

QString trimmedRight(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

QString NumberText(float value)
{
    return numberTextWithDigits(static_cast<double>(value), kSingleDigits);
}

QString NumberTextDouble(double value)
{
    return numberTextWithDigits(value, kDoubleDigits);
}

QString FormatNumber(float value, float intFrac)
{
    // A code that is no number at all is read as free format rather than as an endless width.
    if (intFrac == 0 || !std::isfinite(intFrac))
        return freeFormat(value);
    const double half = intFrac > 0 ? 0.5 : 0.0;
    const float f = std::fabs(intFrac);

    Field field;
    if (f > 100) {
        const double code = f;
        const long significantDigits = std::lround(code - 10 * std::floor(code / 10));
        if (significantDigits == 1)
            return QStringLiteral("Error: IntFrac=") + freeFormat(f) + QLatin1Char(' ');
        field = significantField(std::fabs(value), std::isfinite(value), code,
                                 static_cast<int>(significantDigits), half);
    } else {
        field = fixedField(f);
    }
    return fieldText(value, field, half);
}

QString FormatEng(float value, const QString &unit, float intFrac)
{
    QString plainUnit = unit;
    bool trimLeading = false;
    bool trimTrailing = false;
    while (plainUnit.contains(QLatin1Char(';'))) {
        if (plainUnit.startsWith(QLatin1Char(';')) && !trimLeading) {
            plainUnit.remove(0, 1);
            trimLeading = true;
        } else {
            plainUnit.chop(1);
            trimTrailing = true;
        }
    }

    int index = engIndex(value);
    float scaled = static_cast<float>(static_cast<double>(value) * engRange(index).factor);
    if (intFrac > 0 && index < kLastIndex && std::isfinite(scaled) && std::fabs(scaled) + 0.5f >= 1000) {
        scaled /= 1000;
        ++index;
    }
    // A range's first number shows no prefix but keeps the scale of the second.
    if (plainUnit.isEmpty())
        index = kNoPrefixIndex;

    const QString prefix = QString::fromUtf16(engRange(index).prefix);
    const QString unitText = plainUnit.trimmed();
    QString suffix = QStringLiteral(" ") + prefix + unitText;
    if (prefix.isEmpty() && !plainUnit.isEmpty())
        suffix += QLatin1Char(' ');

    QString result = FormatNumber(scaled, intFrac) + suffix;
    if (trimLeading)
        result = trimmedLeft(result);
    if (trimTrailing)
        result = trimmedRight(result);
    return result;
}

EngPrefix EngPrefixOf(double value)
{
    const EngRange &range = engRange(engIndex(static_cast<float>(value)));
    return {range.factor, QString::fromUtf16(range.prefix)};
}

float ReplyNumber(const QString &reply)
{
    // Leading blanks and a trailing terminator or unit are ignored; anything else unreadable reads 0.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?))"));
    const QRegularExpressionMatch m = number.match(reply);
    if (!m.hasMatch())
        return 0.0f;
    QByteArray text = m.captured(1).toLatin1();
    if (text.startsWith('+'))
        text.remove(0, 1);
    // Independent of the locale's decimal point; a number beyond single precision is kept as the
    // largest one, so it still reads as out of range.
    const double largest = std::numeric_limits<float>::max();
    double value = 0.0;
    const std::errc error = std::from_chars(text.constData(), text.constData() + text.size(), value).ec;
    if (error == std::errc::result_out_of_range) {
        if (text.toUpper().contains("E-"))
            return 0.0f; // too small to tell from zero
        return text.startsWith('-') ? -static_cast<float>(largest) : static_cast<float>(largest);
    }
    if (error != std::errc())
        return 0.0f;
    return static_cast<float>(std::clamp(value, -largest, largest));
}
