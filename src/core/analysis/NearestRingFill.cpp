#include "analysis/NearestRingFill.h"

#include <cstddef>
#include <deque>
#include <limits>

namespace bv {
namespace {

// Sum and count of measured cells on one part of a ring. Sums are of positive numbers only, so
// their order changes nothing beyond the last bits and nothing can cancel.
struct Part {
    double sum = 0.0;
    int64_t count = 0;
    void Add(const Part& o) {
        sum += o.sum;
        count += o.count;
    }
};

}  // namespace

void FillEmptyCells(std::vector<float>& cells, int64_t rows, int64_t cols) {
    if (rows <= 0 || cols <= 0 || rows * cols > static_cast<int64_t>(cells.size())) return;
    const int64_t n = rows * cols;
    auto at = [cols](int64_t r, int64_t c) { return r * cols + c; };
    auto measured = [&](int64_t r, int64_t c) {
        Part p;
        if (r < 0 || r >= rows || c < 0 || c >= cols) return p;
        const float v = cells[at(r, c)];
        if (v > 0.0f) p = {static_cast<double>(v), 1};
        return p;
    };

    // Breadth-first from every measured cell at once over the eight neighbours: the distance of
    // each cell to its nearest ring that holds a measured cell.
    constexpr int32_t kUnreached = std::numeric_limits<int32_t>::max();
    std::vector<int32_t> dist(static_cast<size_t>(n), kUnreached);
    std::deque<int64_t> queue;
    for (int64_t k = 0; k < n; ++k) {
        if (cells[k] > 0.0f) {
            dist[k] = 0;
            queue.push_back(k);
        }
    }
    if (queue.empty()) return;
    while (!queue.empty()) {
        const int64_t k = queue.front();
        queue.pop_front();
        const int64_t r = k / cols, c = k % cols;
        for (int64_t dr = -1; dr <= 1; ++dr) {
            for (int64_t dc = -1; dc <= 1; ++dc) {
                const int64_t rr = r + dr, cc = c + dc;
                if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
                int32_t& d = dist[at(rr, cc)];
                if (d != kUnreached) continue;
                d = dist[k] + 1;
                queue.push_back(at(rr, cc));
            }
        }
    }

    // The ring of distance d around (r, c) in four parts: its top row (corners included), its
    // bottom row, and its left and right columns without the corners. Each part of a cell is
    // the same part of its neighbour towards that side (one step nearer the ring) plus the two
    // cells at the part's ends, when that neighbour's own nearest ring is one step smaller;
    // otherwise the neighbour is at least as far from every measured cell, so the part holds
    // measured cells only at its two ends. A measured cell's rows are the cell itself, its
    // columns are empty. Four sweeps, each in the order its neighbour needs.
    std::vector<Part> top(static_cast<size_t>(n)), bottom(static_cast<size_t>(n));
    std::vector<Part> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    auto nearer = [&](int64_t r, int64_t c, int64_t d) {
        return r >= 0 && r < rows && c >= 0 && c < cols && dist[at(r, c)] == d - 1;
    };
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t c = 0; c < cols; ++c) {
            const int64_t d = dist[at(r, c)];
            Part& p = top[at(r, c)];
            if (d == 0) {
                p = measured(r, c);
                continue;
            }
            if (nearer(r - 1, c, d)) p = top[at(r - 1, c)];
            p.Add(measured(r - d, c - d));
            p.Add(measured(r - d, c + d));
        }
    }
    for (int64_t r = rows - 1; r >= 0; --r) {
        for (int64_t c = 0; c < cols; ++c) {
            const int64_t d = dist[at(r, c)];
            Part& p = bottom[at(r, c)];
            if (d == 0) {
                p = measured(r, c);
                continue;
            }
            if (nearer(r + 1, c, d)) p = bottom[at(r + 1, c)];
            p.Add(measured(r + d, c - d));
            p.Add(measured(r + d, c + d));
        }
    }
    // Columns without corners: rows r-d+1 … r+d-1. The neighbour's part covers r-d+2 … r+d-2;
    // for d = 1 both ends are the one cell beside this one.
    for (int64_t c = 0; c < cols; ++c) {
        for (int64_t r = 0; r < rows; ++r) {
            const int64_t d = dist[at(r, c)];
            if (d == 0) continue;
            Part& l = left[at(r, c)];
            if (nearer(r, c - 1, d)) l = left[at(r, c - 1)];
            l.Add(measured(r - d + 1, c - d));
            if (d > 1) l.Add(measured(r + d - 1, c - d));
        }
    }
    for (int64_t c = cols - 1; c >= 0; --c) {
        for (int64_t r = 0; r < rows; ++r) {
            const int64_t d = dist[at(r, c)];
            if (d == 0) continue;
            Part& p = right[at(r, c)];
            if (nearer(r, c + 1, d)) p = right[at(r, c + 1)];
            p.Add(measured(r - d + 1, c + d));
            if (d > 1) p.Add(measured(r + d - 1, c + d));
        }
    }

    for (int64_t k = 0; k < n; ++k) {
        if (cells[k] != 0.0f) continue;
        Part ring = top[k];
        ring.Add(bottom[k]);
        ring.Add(left[k]);
        ring.Add(right[k]);
        // The mean as the map always took it: the sum as a float, divided by the count.
        auto value = static_cast<float>(ring.sum);
        if (ring.count > 1) value /= static_cast<float>(ring.count);
        cells[k] = value;
    }
}

}  // namespace bv
