/*
 * Marks a row strictly above the limit: exactly 80 % is not marked.
 */
#include "results/MarginUsed.h"

bool MarginWarning(const RecordMeasurement &row)
{
    const std::optional<double> used = row.used();
    return used && *used > kMarginWarningPercent;
}
