#include "results/MarginUsed.h"

std::optional<double> MarginUsed(const RecordMeasurement &row)
{
    const std::optional<double> margin = row.margin();
    if (!margin)
        return std::nullopt;
    // Two limits: the record's margin is already the share used; one limit: it is the room left.
    if (row.low && row.high)
        return *margin;
    return 100.0 - *margin;
}

bool MarginWarning(const RecordMeasurement &row)
{
    const std::optional<double> used = MarginUsed(row);
    return used && *used > MarginWarningPercent;
}
