#pragma once
// The figures the study prints: percentiles, the area under the ROC curve, a proportion with its
// 95 % interval.

#include <cstdint>
#include <vector>

namespace bv::study {

// The q-quantile (0 … 1) by linear interpolation between order statistics; NaN when empty.
double Percentile(std::vector<double> values, double q);

// Probability that a value of `higher` exceeds one of `lower` (ties count half): the area under
// the ROC curve of a score that is meant to be higher in the first group.
double Auc(const std::vector<double>& higher, const std::vector<double>& lower);

struct Proportion {
    int64_t hits = 0, total = 0;
    double Value() const { return total > 0 ? static_cast<double>(hits) / static_cast<double>(total) : 0; }
    // Wilson score interval, 95 %.
    double Low() const;
    double High() const;
};

}  // namespace bv::study
