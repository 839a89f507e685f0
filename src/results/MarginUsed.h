#pragma once

#include "station/RunRecord.h"

// Above this share of its tolerance (RecordMeasurement::used) a row is marked: it drifts towards a FAIL.
constexpr double kMarginWarningPercent = 80.0;

// A row is marked when it used more than MarginWarningPercent of its tolerance; a row without a share
// used (a count, no nominal, no reading) never is.
bool MarginWarning(const RecordMeasurement &row);
