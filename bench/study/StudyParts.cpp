/*
 * Holds the helpers every part shares: splitmix64 mixing for seeds, the start time and observer
 * seed of each simulated test, sample scaling, the extent of a field map, scotoma placement by
 * rejection sampling, and printing of a proportion with its interval.
 */
#include "StudyParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>

namespace bv::study {

uint64_t Mix(uint64_t x) {  // splitmix64
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Tasks of a part start 200 s apart and parts 2,000,000 s apart, and test k of a series starts k
// years (kYear seconds) after test 0.
SimulatedTest MakeTest(const Options& o, Part part, int64_t index, int k, ObserverSettings observer) {
    SimulatedTest t;
    t.observer = std::move(observer);
    // Within 32-bit seconds (the file's date), distinct for every part, task and test.
    t.wallStart = 1'800'000'000 + static_cast<int64_t>(o.seed % 1000) * 20'000 + part * 2'000'000 + index * 200 +
                  static_cast<int64_t>(k * kYear);
    // Parts are below 16 and the k values used are below 64, so seed * 16 + part and index * 64 +
    // k keep those combinations apart before mixing.
    t.observerSeed = Mix(Mix(o.seed * 16 + static_cast<uint64_t>(part)) ^ static_cast<uint64_t>(index * 64 + k));
    t.settings = o.settings;
    return t;
}

// Example: n = 300 at scale 0.5 gives 150, while at scale 0.01 it rounds to 3 and is raised to 4.
int64_t Scaled(const Options& o, int64_t n) { return std::max<int64_t>(4, std::llround(static_cast<double>(n) * o.scale)); }

Box Extent(const FieldMap& m) {
    // The box starts inverted so that the first cell sets every side; a map with no cells returns
    // this inverted box.
    Box b;
    for (const FieldCell& c : m.cells) {
        b.left = std::min(b.left, c.rect.left);
        b.right = std::max(b.right, c.rect.right);
        b.bottom = std::min(b.bottom, c.rect.bottom);
        b.top = std::max(b.top, c.rect.top);
    }
    return b;
}

Degrees PlaceScotoma(const Box& field, double reach, uint64_t seed) {
    const ObserverSettings healthy;
    const double bx = healthy.eye == Eye::kRight ? healthy.blindSpotX : -healthy.blindSpotX;
    // The centre must lie farther than reach + 4 + half the blind spot's larger size from the
    // blind spot's centre. That centre comes from the default observer and is mirrored to the left
    // side for a left eye.
    const double clear = reach + 4 + std::max(healthy.blindSpotWidth, healthy.blindSpotHeight) / 2;
    std::mt19937_64 gen(seed);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * static_cast<double>(gen() >> 11) * 0x1.0p-53; };
    Degrees at;
    // Centres are drawn uniformly so that the disc stays 1° inside the field. After 1000 rejected
    // draws, the last draw is kept even if it is too close.
    for (int tries = 0; tries < 1000; ++tries) {
        at = {uniform(field.left + reach + 1, field.right - reach - 1), uniform(field.bottom + reach + 1, field.top - reach - 1)};
        if (std::hypot(at.x - bx, at.y - healthy.blindSpotY) > clear) break;
    }
    return at;
}

void PrintProportion(const char* label, const Proportion& p) {
    std::printf("  %-44s %5.1f %%  (%lld of %lld; 95 %% interval %.1f … %.1f %%)\n", label, 100 * p.Value(),
                static_cast<long long>(p.hits), static_cast<long long>(p.total), 100 * p.Low(), 100 * p.High());
}

}  // namespace bv::study
