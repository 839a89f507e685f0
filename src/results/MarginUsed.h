#pragma once

#include "results/RunRecord.h"

#include <optional>

// How much of its tolerance a row used, in percent: 0 on its nominal, 100 on a limit, more beyond it.
// None where it is not defined: a count, a limit without a nominal, a row without a reading.
std::optional<double> MarginUsed(const RecordMeasurement &row);

// Above this share of its tolerance a row is marked: it drifts towards a FAIL.
constexpr double MarginWarningPercent = 80.0;

// A row is marked when it used more than MarginWarningPercent of its tolerance.
bool MarginWarning(const RecordMeasurement &row);
