#pragma once

#include <QString>

#include <optional>

// Numbers in result lines, commands and messages, and the grading of measurements.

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

float UpperLimit(float nominal, float tol);
float LowerLimit(float nominal, float tol);
// " PASS", ">PASS" (outside 70 % of the tolerance) or " FAIL" (status -1); "Parameter Error".
QString CheckLimits(float nominal, float tol, int mode, float measured, int &status);

// The limits CheckLimits grades against with the same arguments, as numbers; the open side of a
// one-sided limit (mode -1 or 1) has none, and so has a two-sided one without a tolerance.
struct GradeLimits
{
    std::optional<double> low;
    std::optional<double> high;
};
GradeLimits LimitsOf(float nominal, float tol, int mode);
