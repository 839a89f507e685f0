/*
 * Computes a coverage factor from degrees of freedom, using a table of Student's t, and the
 * probability that a value lies outside its limits, using the normal distribution. The two
 * calculations are independent and keep no state.
 */
#include "results/Coverage.h"

#include <array>
#include <cmath>

namespace {

// Student's t for p = 95.45 % by degrees of freedom (JCGM 100:2008 table G.2, EA-4/02 table E.1).
struct StudentRow
{
    double dof;
    double t;
};
constexpr std::array<StudentRow, 27> kStudent{{
    {1, 13.97}, {2, 4.53},  {3, 3.31},  {4, 2.87},  {5, 2.65},  {6, 2.52},  {7, 2.43},
    {8, 2.37},  {9, 2.32},  {10, 2.28}, {11, 2.25}, {12, 2.23}, {13, 2.21}, {14, 2.20},
    {15, 2.18}, {16, 2.17}, {17, 2.16}, {18, 2.15}, {19, 2.14}, {20, 2.13}, {25, 2.11},
    {30, 2.09}, {35, 2.07}, {40, 2.06}, {45, 2.06}, {50, 2.05}, {100, 2.025},
}};
constexpr double kInfiniteT = 2.0;

// The normal distribution's probability below x.
double below(double x)
{
    // erfc keeps its precision far below the mean, where 1 + erf would round to zero.
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

} // namespace

double StudentCoverageFactor(std::optional<double> degreesOfFreedom)
{
    if (!degreesOfFreedom || !std::isfinite(*degreesOfFreedom))
        return kInfiniteT;
    // Truncated to whole degrees (the safe side), then interpolated in 1/dof between the table's rows.
    const double dof = std::max(1.0, std::floor(*degreesOfFreedom));
    for (size_t i = 0; i < kStudent.size(); ++i) {
        if (dof == kStudent[i].dof)
            return kStudent[i].t;
        if (dof < kStudent[i].dof) {
            // Row i - 1 exists: dof is at least 1, and exactly 1 has returned at the first row.
            const StudentRow &a = kStudent[i - 1];
            const StudentRow &b = kStudent[i];
            // For 22 degrees, between 20 and 25, share is about 0.45 and the factor about 2.121.
            const double share = (1.0 / a.dof - 1.0 / dof) / (1.0 / a.dof - 1.0 / b.dof);
            return a.t + share * (b.t - a.t);
        }
    }
    const StudentRow &last = kStudent.back();
    // Beyond the table the excess over 2 shrinks with 1/dof: 200 degrees give 2.0125.
    return kInfiniteT + (last.t - kInfiniteT) * last.dof / dof;
}

std::optional<double> ProbabilityOutside(double reading, double u, std::optional<double> low, std::optional<double> high)
{
    // Written as !(u > 0) so that NaN is refused too.
    if (!(u > 0) || !std::isfinite(u) || !std::isfinite(reading))
        return std::nullopt;
    double outside = 0;
    if (low)
        outside += below((*low - reading) / u);
    if (high)
        outside += below((reading - *high) / u);
    // Crossed limits, low above high, could add up to more than 1.
    return std::min(outside, 1.0);
}
