/*
 * Computes Student's t distribution through the regularized incomplete beta function, whose
 * continued fraction is evaluated by the modified Lentz method. RegularizedIncompleteBeta uses the
 * fraction directly or through the symmetry I_x(a, b) = 1 − I_{1−x}(b, a), so it is always
 * evaluated where it converges fast. StudentTCdf maps t to x = df / (df + t²) and halves the
 * result for one tail.
 */
#include "compare/StudentT.h"

#include <cmath>
#include <limits>

namespace bv {
namespace {

// Continued fraction of the incomplete beta (modified Lentz); converges fast for
// x < (a + 1) / (a + b + 2), the caller uses the symmetry otherwise.
double BetaContinuedFraction(double a, double b, double x) {
    constexpr int kMaxTerms = 300;
    constexpr double kEps = 1e-15;
    // Near-zero denominators are replaced by kTiny so that no step divides by zero.
    constexpr double kTiny = 1e-300;
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1, d = 1 - qab * x / qap;
    if (std::abs(d) < kTiny) d = kTiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m <= kMaxTerms; ++m) {
        const int m2 = 2 * m;
        // The even term of the fraction; the odd term follows after h is updated.
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 + aa * d;
        if (std::abs(d) < kTiny) d = kTiny;
        c = 1 + aa / c;
        if (std::abs(c) < kTiny) c = kTiny;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 + aa * d;
        if (std::abs(d) < kTiny) d = kTiny;
        c = 1 + aa / c;
        if (std::abs(c) < kTiny) c = kTiny;
        d = 1 / d;
        const double del = d * c;
        h *= del;
        // Stops when the last factor changes h by less than kEps; otherwise it stops after
        // kMaxTerms.
        if (std::abs(del - 1) < kEps) break;
    }
    return h;
}

}  // namespace

double RegularizedIncompleteBeta(double a, double b, double x) {
    // Negated comparisons make NaN arguments fail too, giving NaN.
    if (!(a > 0) || !(b > 0) || !(x >= 0) || !(x <= 1)) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0 || x == 1) return x;
    // The prefactor is formed in log space so that the gamma functions of large a and b do not
    // overflow.
    const double lnFront = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
    const double front = std::exp(lnFront);
    if (x < (a + 1) / (a + b + 2)) return front * BetaContinuedFraction(a, b, x) / a;
    return 1 - front * BetaContinuedFraction(b, a, 1 - x) / b;
}

double StudentTCdf(double t, double df) {
    if (std::isnan(t) || !(df > 0)) return std::numeric_limits<double>::quiet_NaN();
    if (std::isinf(t)) return t < 0 ? 0.0 : 1.0;
    const double x = df / (df + t * t);
    const double tail = 0.5 * RegularizedIncompleteBeta(df / 2, 0.5, x);
    return t < 0 ? tail : 1 - tail;
}

}  // namespace bv
