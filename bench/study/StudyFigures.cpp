/*
 * Computes the figures the study prints: interpolated percentiles, the rank-based ROC area, and
 * the Wilson 95 % interval that Low and High share through one helper.
 */
#include "StudyFigures.h"

#include <algorithm>
#include <cmath>

namespace bv::study {

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    // Example: the values 1…5 with q = 0.95 give at = 3.8 and k = 3, so the result is 4 + 0.8 × 1
    // = 4.8. With q = 1, k lands on the last index and the maximum is returned.
    const double at = q * static_cast<double>(v.size() - 1);
    const size_t k = static_cast<size_t>(std::floor(at));
    if (k + 1 >= v.size()) return v.back();
    return v[k] + (at - static_cast<double>(k)) * (v[k + 1] - v[k]);
}

double Auc(const std::vector<double>& higher, const std::vector<double>& lower) {
    if (higher.empty() || lower.empty()) return NAN;
    // Rank-sum form: sort the lower group once, count below and equal by binary search.
    std::vector<double> low = lower;
    std::sort(low.begin(), low.end());
    double wins = 0;
    for (double h : higher) {
        const auto below = std::lower_bound(low.begin(), low.end(), h);
        const auto notAbove = std::upper_bound(low.begin(), low.end(), h);
        // Values of low below h count fully and equal ones count half. For example, h = 2 against
        // {1, 2, 3} adds 1 + 0.5 = 1.5, an area of 0.5.
        wins += static_cast<double>(below - low.begin()) + 0.5 * static_cast<double>(notAbove - below);
    }
    return wins / (static_cast<double>(higher.size()) * static_cast<double>(low.size()));
}

namespace {

constexpr double kZ = 1.959964;

double Wilson(const Proportion& p, double sign) {
    if (p.total <= 0) return NAN;
    const double n = static_cast<double>(p.total);
    const double x = p.Value();
    const double centre = x + kZ * kZ / (2 * n);
    const double half = kZ * std::sqrt(x * (1 - x) / n + kZ * kZ / (4 * n * n));
    // Example: 5 hits of 10 gives about 0.236 … 0.764; a proportion with no trials gives NaN.
    return (centre + sign * half) / (1 + kZ * kZ / n);
}

}  // namespace

double Proportion::Low() const { return Wilson(*this, -1); }
double Proportion::High() const { return Wilson(*this, +1); }

}  // namespace bv::study
