#pragma once

#include <optional>

// The coverage factor of an expanded uncertainty and the probability of a reading's true value beyond
// its limits.

// k for a coverage probability of about 95 % (95.45 %, k = 2 for a normal distribution) at the
// given effective degrees of freedom, from Student's t; none stands for infinite (k = 2). Fewer than
// one degree of freedom is taken as one.
double StudentCoverageFactor(std::optional<double> degreesOfFreedom);

// The probability that a normally distributed true value about the reading with the standard
// uncertainty u lies below low or above high (either may be absent); none without u > 0.
std::optional<double> ProbabilityOutside(double reading, double u, std::optional<double> low, std::optional<double> high);

// The specific risk guarded acceptance at 2 % allows.
constexpr double kGuardedRisk = 0.02;
