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
// The SI prefix FormatEng gives a value's magnitude ("m" for 0.0042) and the factor that scales the value
// to it (1000): an axis in the unit of its largest value.
struct EngPrefix
{
    double factor = 1.0;
    QString prefix;
};
EngPrefix EngPrefixOf(double value);

float UpperLimit(float nominal, float tol);
float LowerLimit(float nominal, float tol);
// " PASS", ">PASS" (outside 70 % of the tolerance) or " FAIL" (status -1); "Parameter Error".
QString CheckLimits(float nominal, float tol, int mode, float measured, int &status);

// What a limit asks of a reading: within two limits, at least or at most one, or a count of events.
enum class LimitKind
{
    None,
    TwoSided,
    AtLeast,
    AtMost,
    Count,
};

// The limits CheckLimits grades against with the same arguments, as numbers; the open side of a
// one-sided limit (mode -1 or 1) has none, and so has a two-sided one without a tolerance. The nominal
// is the value the tolerance is taken from; a limit given as the nominal itself (no tolerance) has none.
struct GradeLimits
{
    std::optional<double> low;
    std::optional<double> high;
    std::optional<double> nominal;
    LimitKind kind = LimitKind::None;
};
GradeLimits LimitsOf(float nominal, float tol, int mode);

// The decimal number a single-precision value stands for (its shortest text), as a double: 1.005f
// gives 1.005, not 1.00499999523.
double DecimalOf(float value);

// The number at the start of a reply, as the instrument wrote it; 0 when there is none (an empty or
// unreadable reply), so the row fails with what was read instead of stopping the test.
float ReplyNumber(const QString &reply);

// One step of the last digit of the number at the start of a reply, in its own unit ("4.2202E-3"
// gives 1E-7, "12" gives 1); none when the reply holds no number.
std::optional<double> ReplyResolution(const QString &reply);
