/*
 * Works out how far a graded row's reading sits from its limits as one percentage, where a smaller
 * figure is better between two limits but a larger one is better against a single limit.
 */
#include "results/RunRecord.h"

#include <cmath>

std::optional<double> RecordMeasurement::margin() const
{
    if (!measured || !std::isfinite(*measured))
        return std::nullopt;
    const double m = *measured;
    if (low && high) {
        const double halfWidth = (*high - *low) / 2;
        // Negated so that a NaN width is turned away along with a zero or inverted one.
        if (!(halfWidth > 0))
            return std::nullopt;
        // Limits 9 and 11 with a reading of 10.5 give 50; 100 is exactly on a limit.
        return 100 * std::fabs(m - (*low + *high) / 2) / halfWidth;
    }
    if (low && *low != 0)
        return 100 * (m - *low) / std::fabs(*low);
    if (high && *high != 0)
        return 100 * (*high - m) / std::fabs(*high);
    return std::nullopt;
}
