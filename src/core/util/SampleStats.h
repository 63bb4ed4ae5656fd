#pragma once
// Mean and sample standard deviation of a list of values, as the absolute scale, its deviations
// and the validity study report them.

#include <vector>

namespace bv {

// NaN when empty.
double SampleMean(const std::vector<double>& values);
// With n − 1 in the denominator; 0 with fewer than two values.
double SampleSd(const std::vector<double>& values);

}  // namespace bv
