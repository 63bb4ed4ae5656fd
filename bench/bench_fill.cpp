// Filling the empty cells of the prompt response-time map on n x n grids, as on every open of a
// dynamic-mode file: one measured cell (the hand-made worst case of the former ring-by-ring
// rule) and 5 % measured cells. Prints milliseconds; no limits are checked.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "analysis/NearestRingFill.h"

int main() {
    for (int64_t n : {100, 200, 400, 1000}) {
        for (double share : {0.0, 0.05}) {
            std::mt19937 rng(static_cast<uint32_t>(n));
            std::vector<float> cells(static_cast<size_t>(n * n), 0.0f);
            cells[static_cast<size_t>(n / 3 * n + n / 5)] = 0.5f;
            for (float& v : cells) {
                if (std::uniform_real_distribution<double>(0.0, 1.0)(rng) < share) v = 0.4f;
            }
            const auto t0 = std::chrono::steady_clock::now();
            bv::FillEmptyCells(cells, n, n);
            const auto t1 = std::chrono::steady_clock::now();
            std::printf("fill %4lld x %-4lld %s: %8.2f ms\n", static_cast<long long>(n), static_cast<long long>(n),
                        share == 0.0 ? "one hit  " : "5 % hits  ",
                        std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    return 0;
}
