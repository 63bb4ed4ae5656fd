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

// −Σ ln p over the cells with the measurements placed at the times order[measurement];
// fills `cells` when given.
double Statistic(const std::vector<CellSeries>& series, const std::vector<double>& years,
                 const std::vector<size_t>& order, std::vector<CellTrend>* cells) {
    double sum = 0;
    std::vector<double> t, y;
    for (const CellSeries& s : series) {
        t.clear();
        for (size_t m : s.measurement) t.push_back(years[order[m]]);
        if (*std::min_element(t.begin(), t.end()) == *std::max_element(t.begin(), t.end())) continue;
        const LineFit fit = FitDecline(t.data(), s.value.data(), t.size());
        // p = 0 (a perfect decline) would make the sum infinite: it counts as the smallest
        // p-value a double can hold.
        sum -= std::log(std::max(fit.p, 1e-300));
        if (cells) cells->push_back({s.cell, static_cast<int32_t>(t.size()), fit.slope, fit.p});
    }
    return sum;
}

}  // namespace

LineFit FitDecline(const double* t, const double* y, size_t n) {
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
    LineFit fit;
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
    const double df = static_cast<double>(n) - 2;
    const double se = std::sqrt(rss / df / sxx);
    fit.p = StudentTCdf(fit.slope / se, df);
    return fit;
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
    const double observed = Statistic(series, in.years, order, &result.cells);
    CombinedTest& combined = result.combined;
    combined.statistic = observed;
    // Orders whose statistic equals the observed one up to rounding count as at least as large.
    const double threshold = observed - 1e-9 * std::max(1.0, std::abs(observed));
    int64_t asLarge = 0, evaluated = 0;
    if (tests <= static_cast<size_t>(kMaxTestsForAllOrders)) {
        combined.allOrders = true;
        do {
            ++evaluated;
            if (Statistic(series, in.years, order, nullptr) >= threshold) ++asLarge;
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
            if (Statistic(series, in.years, order, nullptr) >= threshold) ++asLarge;
        }
    }
    combined.permutations = evaluated;
    combined.p = static_cast<double>(asLarge) / static_cast<double>(evaluated);
    return result;
}

}  // namespace bv
