/*
 * Rounds a double to a short decimal by printing it and parsing the text back.
 */
#include "results/RecordDecimal.h"

#include <charconv>
#include <cmath>

namespace {

// Beyond a reading's nine digits and well short of a double's noise.
constexpr int kSignificant = 12;

} // namespace

double RecordDecimal(double value)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    char text[40];
    std::to_chars_result written;
    const float single = static_cast<float>(value);
    // A value that survives the trip through float counts as single precision: 2.5 does, the
    // double 0.1 does not and takes the 12 digits.
    if (std::isfinite(single) && static_cast<double>(single) == value)
        written = std::to_chars(text, text + sizeof text, single);
    else
        written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, kSignificant);
    double decimal = value;
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, decimal);
    return decimal;
}
