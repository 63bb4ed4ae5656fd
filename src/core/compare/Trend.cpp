#include "compare/Trend.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "compare/StudentT.h"

namespace bv {
namespace {

// The measured values of one cell: which measurement, what value.
struct CellSeries {
    size_t cell = 0;
    std::vector<size_t> measurement;
    std::vector<double> value;
};

// A uniform index below `bound` without the bias of a modulo, from the generator's raw bits, so
// that a seed gives the same orders with every standard library.
uint64_t Below(std::mt19937_64& gen, uint64_t bound) {
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t r = 0;
    do r = gen(); while (r >= limit);
    return r % bound;
}

// The line through (t, y) with its t statistic; p is set only where no t-distribution is
// needed (a perfect fit, a flat series, a single time), else NaN.
struct SlopeT {
    double slope = 0;
    double t = 0, df = 0;
    double p = 0.5;
};

SlopeT FitSlopeT(const double* t, const double* y, size_t n) {
    double mt = 0, my = 0;
    for (size_t k = 0; k < n; ++k) {
        mt += t[k];
        my += y[k];
    }
    mt /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0, sxy = 0, syy = 0;
    for (size_t k = 0; k < n; ++k) {
        const double dt = t[k] - mt, dy = y[k] - my;
        sxx += dt * dt;
        sxy += dt * dy;
        syy += dy * dy;
    }
    SlopeT fit;
    if (!(sxx > 0)) return fit;
    fit.slope = sxy / sxx;
    // Below this the values are the same up to rounding: no change at all.
    const double scale = std::max(1.0, my * my) * static_cast<double>(n);
    if (syy <= 1e-24 * scale) {
        fit.slope = 0;
        return fit;
    }
    const double rss = std::max(0.0, syy - fit.slope * sxy);
    if (rss <= 1e-24 * scale) {
        fit.p = fit.slope < 0 ? 0.0 : 1.0;
        return fit;
    }
    fit.df = static_cast<double>(n) - 2;
    fit.t = fit.slope / std::sqrt(rss / fit.df / sxx);
    fit.p = NAN;
    return fit;
}

// The t below which a decline has p < kDecliningCellLevel, per degrees of freedom, found once by
// bisection: most cells of most orders lie above it and need no distribution function at all.
class DeclineThreshold {
public:
    double For(double df) {
        const size_t k = static_cast<size_t>(df);
        if (k >= cache_.size()) cache_.resize(k + 1, NAN);
        if (std::isnan(cache_[k])) {
            double lo = -1e3, hi = 0;
            for (int i = 0; i < 200 && hi - lo > 1e-12; ++i) {
                const double mid = (lo + hi) / 2;
                (StudentTCdf(mid, df) < kDecliningCellLevel ? lo : hi) = mid;
            }
            cache_[k] = hi;
        }
        return cache_[k];
    }

private:
    std::vector<double> cache_;
};

// −Σ ln p over the cells `statistic` counts, with the measurements placed at the times
// order[measurement]; fills `cells` when given.
double Statistic(const std::vector<CellSeries>& series, const std::vector<double>& years,
                 const std::vector<size_t>& order, CombinedStatistic statistic, DeclineThreshold& threshold,
                 std::vector<CellTrend>* cells) {
    double sum = 0;
    std::vector<double> t;
    for (const CellSeries& s : series) {
        t.clear();
        for (size_t m : s.measurement) t.push_back(years[order[m]]);
        if (*std::min_element(t.begin(), t.end()) == *std::max_element(t.begin(), t.end())) continue;
        const SlopeT fit = FitSlopeT(t.data(), s.value.data(), t.size());
        double p = fit.p;
        if (std::isnan(p)) {
            // Well above the threshold the cell cannot count: its p-value is not needed (a
            // margin keeps rounding of the bisection from deciding).
            const bool needed = cells || statistic == CombinedStatistic::kAllCells ||
                                fit.t < threshold.For(fit.df) + 1e-6;
            p = needed ? StudentTCdf(fit.t, fit.df) : 1.0;
        }
        // p = 0 (a perfect decline) would make the sum infinite: it counts as the smallest
        // p-value a double can hold.
        if (statistic == CombinedStatistic::kAllCells || p < kDecliningCellLevel) {
            sum -= std::log(std::max(p, 1e-300));
        }
        if (cells) cells->push_back({s.cell, static_cast<int32_t>(t.size()), fit.slope, p});
    }
    return sum;
}

}  // namespace

LineFit FitDecline(const double* t, const double* y, size_t n) {
    const SlopeT f = FitSlopeT(t, y, n);
    return {f.slope, std::isnan(f.p) ? StudentTCdf(f.t, f.df) : f.p};
}

void RemoveGeneralHeight(TrendInput& in) {
    if (in.values.empty()) return;
    const size_t cells = in.values.front().size();
    std::vector<size_t> common;
    for (size_t c = 0; c < cells; ++c) {
        bool all = true;
        for (const std::vector<double>& row : in.values) all = all && c < row.size() && std::isfinite(row[c]);
        if (all) common.push_back(c);
    }
    if (common.empty()) return;
    std::vector<double> v;
    for (std::vector<double>& row : in.values) {
        v.clear();
        for (size_t c : common) v.push_back(row[c]);
        const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), mid, v.end());
        const double height = *mid;
        for (double& x : row) x -= height;
    }
}

namespace {

// 1 over the number of orders, times the orders that exchange only tests of one date.
double SmallestP(const std::vector<double>& years, size_t tests, bool allOrders, int64_t evaluated) {
    if (!allOrders) return evaluated > 0 ? 1.0 / static_cast<double>(evaluated) : 1.0;
    std::vector<double> t(years.begin(), years.begin() + static_cast<std::ptrdiff_t>(tests));
    std::sort(t.begin(), t.end());
    double p = 1;
    size_t run = 1;
    for (size_t i = 1; i <= t.size(); ++i) {
        if (i < t.size() && t[i] == t[i - 1]) {
            p *= static_cast<double>(++run);  // the same date again: as many more equal orders
        } else {
            run = 1;
        }
        if (i < t.size()) p /= static_cast<double>(i + 1);
    }
    return std::min(1.0, p);
}

}  // namespace

TrendResult AnalyseTrend(const TrendInput& in, const TrendOptions& options) {
    TrendResult result;
    const size_t tests = std::min(in.years.size(), in.values.size());
    if (tests == 0) return result;
    const size_t cells = in.values.front().size();
    std::vector<CellSeries> series;
    for (size_t c = 0; c < cells; ++c) {
        CellSeries s;
        s.cell = c;
        for (size_t m = 0; m < tests; ++m) {
            const double v = c < in.values[m].size() ? in.values[m][c] : NAN;
            if (!std::isfinite(v)) continue;
            s.measurement.push_back(m);
            s.value.push_back(v);
        }
        if (s.value.size() >= static_cast<size_t>(kMinPointsPerCell)) series.push_back(std::move(s));
    }

    std::vector<size_t> order(tests);
    std::iota(order.begin(), order.end(), 0);
    DeclineThreshold declineAt;
    const double observed = Statistic(series, in.years, order, options.statistic, declineAt, &result.cells);
    CombinedTest& combined = result.combined;
    combined.statistic = observed;
    // Orders whose statistic equals the observed one up to rounding count as at least as large.
    const double threshold = observed - 1e-9 * std::max(1.0, std::abs(observed));
    int64_t asLarge = 0, evaluated = 0;
    if (tests <= static_cast<size_t>(kMaxTestsForAllOrders)) {
        combined.allOrders = true;
        do {
            ++evaluated;
            if (Statistic(series, in.years, order, options.statistic, declineAt, nullptr) >= threshold) ++asLarge;
        } while (std::next_permutation(order.begin(), order.end()));
    } else {
        // The observed order is one of the orders; the others are drawn (Fisher–Yates).
        std::mt19937_64 gen(options.seed);
        const int32_t draws = std::max(options.permutations, kMinPermutations);
        evaluated = 1;
        asLarge = 1;
        for (int32_t k = 0; k < draws; ++k) {
            for (size_t i = tests - 1; i > 0; --i) std::swap(order[i], order[Below(gen, i + 1)]);
            ++evaluated;
            if (Statistic(series, in.years, order, options.statistic, declineAt, nullptr) >= threshold) ++asLarge;
        }
    }
    combined.permutations = evaluated;
    combined.p = static_cast<double>(asLarge) / static_cast<double>(evaluated);
    combined.smallestP = SmallestP(in.years, tests, combined.allOrders, evaluated);
    return result;
}

int32_t TestsNeededBelow(double level) {
    double orders = 1;
    for (int32_t n = 1; n <= kMaxTestsForAllOrders; ++n) {
        orders *= n;
        if (1.0 / orders < level) return n;
    }
    // Beyond that the random orders decide: at least kMinPermutations of them.
    return kMaxTestsForAllOrders + 1;
}

}  // namespace bv
