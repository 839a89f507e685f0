#include "results/MarginUsed.h"

std::optional<double> MarginUsed(const RecordMeasurement &row)
{
    return row.used();
}

bool MarginWarning(const RecordMeasurement &row)
{
    const std::optional<double> used = MarginUsed(row);
    return used && *used > MarginWarningPercent;
}
