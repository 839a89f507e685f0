#pragma once

#include "core/GradedRow.h"

#include <QString>

#include <optional>

// Numbers in result lines, commands and messages; the grading of measurements comes with them
// (core/GradedRow.h).

// The number-to-text rule: a blank before a value that is not negative, "-" before a negative one, no
// zero before the decimal point, the shortest form with at most 7 significant digits (15 for double),
// exponent form for magnitudes below 0.0001 or with more integer digits than significant digits.
QString NumberText(float value);          // single precision (7 digits)
QString NumberTextDouble(double value);   // the same rule, double precision (15 digits)

// Fixed-width number: intFrac W.F gives width W (sign included) and F decimals; negative truncates;
// 0 is free format; above 100 selects significant-digit mode.
QString FormatNumber(float value, float intFrac);
// Engineering notation with SI prefix and unit; ";" at the start or end of the unit trims that side.
QString FormatEng(float value, const QString &unit, float intFrac);
// The SI prefix FormatEng gives a value's magnitude ("m" for 0.0042) and the factor that scales the value
// to it (1000): an axis in the unit of its largest value.
struct EngPrefix
{
    double factor = 1.0;
    QString prefix;
};
EngPrefix EngPrefixOf(double value);



// The number at the start of a reply, as the instrument wrote it; 0 when there is none (an empty or
// unreadable reply), so the row fails with what was read instead of stopping the test.
float ReplyNumber(const QString &reply);
