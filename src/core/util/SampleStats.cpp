/*
 * Computes the mean by plain summation and the deviation around it.
 */
#include "util/SampleStats.h"

#include <cmath>
#include <limits>

namespace bv {

double SampleMean(const std::vector<double>& values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (double x : values) sum += x;
    return sum / static_cast<double>(values.size());
}

double SampleSd(const std::vector<double>& values) {
    // A single value has no spread to estimate, so 0 rather than a division by zero.
    if (values.size() < 2) return 0;
    const double mean = SampleMean(values);
    double ss = 0;
    for (double x : values) ss += (x - mean) * (x - mean);
    return std::sqrt(ss / static_cast<double>(values.size() - 1));
}

}  // namespace bv
