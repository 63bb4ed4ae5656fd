#pragma once
// The distribution function of Student's t, for the p-values of the pointwise regressions.

namespace bv {

// P(T ≤ t) for T with `df` > 0 degrees of freedom; ±infinity give 0 and 1, NaN gives NaN.
double StudentTCdf(double t, double df);

// The regularized incomplete beta function I_x(a, b), a, b > 0, x in [0, 1].
double RegularizedIncompleteBeta(double a, double b, double x);

}  // namespace bv
