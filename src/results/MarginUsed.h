#pragma once

#include "results/RunRecord.h"

#include <optional>

// How much of its tolerance a row used, in percent: 0 in the middle of a two-sided band, 100 on a
// limit, more beyond it. A one-sided limit's tolerance is taken as the limit's own size, so a reading
// at twice a lower limit used 0 %. None without a reading or a limit.
std::optional<double> MarginUsed(const RecordMeasurement &row);

// Above this share of its tolerance a row is marked: it drifts towards a FAIL.
constexpr double MarginWarningPercent = 80.0;

// A row is marked when it used more than MarginWarningPercent of its tolerance.
bool MarginWarning(const RecordMeasurement &row);
