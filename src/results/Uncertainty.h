#pragma once

#include "station/LaboratoryCmc.h"
#include "station/RunRecord.h"

#include <QList>

#include <optional>

// The measurement uncertainty of a graded row, its test uncertainty ratio and its conformity under the
// run's decision rule. The budget holds standard uncertainties in the row's unit: the reference
// standard's specified accuracy at each value it applied (rectangular: a / sqrt 3), the scope's
// resolution at the reading (rectangular over one step: step / (2 sqrt 3) per reading) and the spread
// of the readings where the row takes several (the standard deviation of their mean, n - 1 degrees of
// freedom). Where the row is the difference of one standard's outputs, the standard's gain part enters
// once, fully correlated, and its offset cancels. U = k u, rounded up to two significant digits: k = 2
// (at least 95 %) where one rectangular part dominates, else Student's t at the effective degrees of
// freedom (about 95 %). Nothing is guessed: a row whose standard has no accuracy for its function has
// no U, and says why. Where the lab's CMC for the row's function and nominal exceeds U, U is the CMC
// and the budget says so (a line of no standard uncertainty of its own: the parts stay as computed).

// The budget, U, TUR and conformity of the row from what its reference says, against the run's standards.
void AssessRow(RecordMeasurement &row, const QList<RecordStandard> &standards, DecisionRule rule,
               const QList<LaboratoryCmc> &cmc = {});

// The budget's distribution for the line that says the CMC held U up.
constexpr const char *kCmcDistribution = "CMC";

// The value rounded up to two significant digits (0.004213 gives 0.0043); 0 stays 0.
double RoundedUp(double value);

// The span of the row's tolerance over 2U: (high - low) / 2U for two limits, |limit - nominal| / U for
// one limit about a nominal; none without U, for a count or without a tolerance.
std::optional<double> TestUncertaintyRatio(const RecordMeasurement &row);

// Whether the reading conforms: under simple acceptance when its verdict passed; under guarded
// acceptance when it lies within the limits narrowed by U on each side; at 2 % risk when it passed and
// its probability outside the limits is at most 2 %. None for a row without a
// verdict, or without U under guarded acceptance (a count is exact: its verdict stands).
std::optional<bool> Conformity(const RecordMeasurement &row, DecisionRule rule);

// The row's effective degrees of freedom, k and coverage from its budget: k = 2 for at least 95 % where
// one rectangular part dominates, else Student's t at the effective degrees of freedom (k = 2 where
// they are infinite) for about 95 %. False for an empty budget.
bool CoverBudget(RecordMeasurement &row);

// The probability that the true value lies outside the row's limits given its reading (normal about
// the reading, u = U / k); none without a verdict, for a count or without U.
std::optional<double> RiskOutside(const RecordMeasurement &row);

// A TUR below this is marked on the certificate.
constexpr double kLowestTur = 4.0;
