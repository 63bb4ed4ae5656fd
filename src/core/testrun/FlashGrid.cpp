/*
 * Computes where a run's flashes go on the screen. ComputeLayout fits a grid of square cells
 * beside the largest flash, BuildCells fills the cell corners and centres of one scan and copies
 * them for every scan, RandomisePositions adds random offsets to those corners, and
 * ArrangePositions may then pull the positions towards the centre or bend them for a flat screen.
 * Each step works on the previous step's output, so they have to run in that order.
 * ColumnsForRows, PromptCount and PeripherySizeFactor are the small rules of row, prompt and size
 * counts that go with the grid.
 */
#include "testrun/FlashGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "util/MsvcRandom.h"

namespace bv {
namespace {

// Truncates a pixel coordinate and keeps it inside 0 … size − 1: a flash centred off the
// drawing area would be shown to nobody and recorded as missed.
int32_t ToPixel(float v, int32_t size) {
    // Written as a negated comparison so that NaN also maps to 0.
    if (!(v >= 0.0f)) return 0;
    if (v >= static_cast<float>(size)) return size - 1;
    return static_cast<int32_t>(v);
}

// An angle that tan() can take on the way to the screen: below 90°.
bool BelowRightAngle(float t) {
    return static_cast<double>(t) < std::numbers::pi / 2;
}

}  // namespace

int32_t ColumnsForRows(const ScreenRect& screen, int32_t rows) {
    const int64_t w = static_cast<int64_t>(screen.right) - screen.left;
    const int64_t h = static_cast<int64_t>(screen.bottom) - screen.top;
    if (w <= 0 || h <= 0 || rows < 1) return 0;
    // Computed in long double so that w × rows cannot overflow. Example: 1920 × 1080 with 10 rows
    // gives 17.77, truncated to 17 columns.
    const long double cols = static_cast<long double>(w) * rows / static_cast<long double>(h);
    if (cols >= static_cast<long double>(std::numeric_limits<int32_t>::max())) return 0;
    return static_cast<int32_t>(cols);
}

int32_t PromptCount(int32_t positions, float fdynjump) {
    if (positions < 0) return -1;
    // Rounds to nearest: 0.25 × 30 positions = 7.5, plus 0.5 gives 8. NaN or a count outside 0 …
    // positions fails the next check and returns −1.
    const double v = static_cast<double>(fdynjump * static_cast<float>(positions)) + 0.5;
    if (!(v > -1.0 && v < static_cast<double>(positions) + 1.0)) return -1;
    return static_cast<int32_t>(v);
}

float PeripherySizeFactor(int32_t icrsperi, float fcrpera) {
    switch (icrsperi) {
        case 1:
        case 2:
        case 5:
        case 6:
            return fcrpera;
        default:
            return 1.0f;
    }
}

std::optional<GridLayout> ComputeLayout(int32_t width, int32_t height, int32_t ncols,
                                        int32_t nrows, float flashSize, float sizeFactor) {
    if (width <= 0 || height <= 0 || ncols < 1 || nrows < 1) return std::nullopt;
    if (!(flashSize >= 0.0f) || !(sizeFactor >= 0.0f)) return std::nullopt;
    // Half the edge of the largest flash in pixels, rounded. Example: height 1000, size 0.01,
    // factor 2 gives 10 + 0.5, so half is 10.
    const double halfReal =
        static_cast<double>(static_cast<float>(height) * flashSize * sizeFactor) * 0.5 + 0.5;
    if (!(halfReal < static_cast<double>(height))) return std::nullopt;
    const int32_t half = static_cast<int32_t>(halfReal);

    GridLayout g;
    g.width = width;
    g.height = height;
    g.ncols = ncols;
    g.nrows = nrows;
    // Cells are square and must fit both ways after a margin of half on every side. Example: 1920
    // × 1080, half 10, 17 × 10 cells gives min(111, 106) = 106.
    g.pitch = std::min((width - 2 * half) / ncols, (height - 2 * half) / nrows);
    if (g.pitch < 1) return std::nullopt;
    // Centres the grid: (1920 − 1802) / 2 = 59 and (1080 − 1060) / 2 = 10.
    g.xoff = (width - ncols * g.pitch) / 2;
    g.yoff = (height - nrows * g.pitch) / 2;
    g.cx = width / 2;
    g.cy = height / 2;
    const int64_t ry = static_cast<int64_t>(g.cy) - g.yoff;
    const int64_t rx = static_cast<int64_t>(g.cx) - g.xoff;
    // rmax is the distance from the screen centre to the grid's top-left corner.
    g.rmax = static_cast<float>(std::sqrt(static_cast<double>(ry * ry + rx * rx)));
    return g;
}

std::vector<FlashPosition> BuildCells(const GridLayout& layout, int32_t nscans) {
    const int32_t n = layout.perScan();
    if (n <= 0 || nscans <= 0) return {};
    std::vector<FlashPosition> positions(static_cast<size_t>(n) * static_cast<size_t>(nscans));
    for (int32_t r = 0; r < layout.nrows; ++r) {
        for (int32_t k = 0; k < layout.ncols; ++k) {
            // The first perScan entries hold the cells row by row; cellX and cellY are the cell
            // centres.
            FlashPosition& p = positions[static_cast<size_t>(r * layout.ncols + k)];
            p.x = k * layout.pitch + layout.xoff;
            p.y = r * layout.pitch + layout.yoff;
            p.cellX = p.x + layout.pitch / 2;
            p.cellY = p.y + layout.pitch / 2;
        }
    }
    // Entry i of a later scan is a copy of cell i % n.
    for (size_t i = static_cast<size_t>(n); i < positions.size(); ++i) {
        positions[i] = positions[i % static_cast<size_t>(n)];
    }
    return positions;
}

bool Spread::valid() const {
    auto unit = [](double v) { return v >= 0.0 && v <= 1.0; };
    return unit(dvari) && unit(dvarf) && unit(dvaro);
}

void RandomisePositions(std::vector<FlashPosition>& positions, int32_t perScan, int32_t pitch,
                        const Spread& spread, MsvcRandom& random) {
    const float p = static_cast<float>(pitch);
    const double o = spread.dvaro;
    // The base offset of a scan: (1 − v) of the pitch, placed by the random share dvaro.
    auto baseOffset = [&](double v) {
        const int r = random.Next();
        // With dvaro 0 the base is half of the free (1 − v) share of the pitch, so the random span
        // sits in the middle of the cell. With dvaro 1 the base is spread across that share by the
        // draw. Example: pitch 100, v 0.4, dvaro 0 gives base 30 and per-flash offsets of 0 … 40,
        // so the flash lands at 30 … 70.
        return static_cast<float>(p * (1.0 - v) * (0.5 * (1.0 - o) + o * r / 32767.0));
    };
    // The per-flash offset: a uniform share v of the pitch on top of the base.
    auto flashOffset = [&](double v, float base) {
        const float rp = static_cast<float>(random.Next()) * p;
        return static_cast<int32_t>(static_cast<double>(rp) * v / 32767.0 + base);
    };
    auto randomise = [&](size_t begin, size_t end, double v) {
        const float bx = baseOffset(v);
        const float by = baseOffset(v);
        for (size_t i = begin; i < end; ++i) {
            positions[i].x += flashOffset(v, bx);
            positions[i].y += flashOffset(v, by);
        }
    };
    const size_t n = std::min(static_cast<size_t>(std::max(perScan, 0)), positions.size());
    // The draws come in a fixed order (base x, base y, then x and y per position); reordering them
    // changes every place for a given seed.
    randomise(0, n, spread.dvari);
    // Every later scan shares one base offset, drawn even when there is no later scan.
    randomise(n, positions.size(), spread.dvarf);
    // randX and randY keep the randomised place before ArrangePositions moves x and y.
    for (FlashPosition& pos : positions) {
        pos.randX = pos.x;
        pos.randY = pos.y;
    }
}

std::optional<ArrangeResult> ArrangePositions(std::vector<FlashPosition>& positions,
                                              int32_t perScan, const GridLayout& layout,
                                              int32_t isphere, float fscreen, float fdisthead) {
    const int64_t w = layout.width, h = layout.height;
    ArrangeResult result;
    // Pixels per unit of the screen diagonal fscreen. fscreen ≤ 0 gives a negative or infinite
    // value and the result is refused.
    result.ppu = std::sqrt(static_cast<float>(w * w + h * h)) / fscreen;
    if (!(result.ppu > 0.0f) || !std::isfinite(result.ppu)) return std::nullopt;
    const float cx = static_cast<float>(layout.cx);
    const float cy = static_cast<float>(layout.cy);

    if (isphere == kHighResolution) {
        // sigma is a quarter of the grid height. Near the centre g ≈ 0.25 pulls a position in to a
        // quarter of its distance. At distance sigma g = 1 − 0.75/e ≈ 0.72, and g tends to 1
        // further out.
        const float sigma = static_cast<float>(layout.pitch * layout.nrows) / 4.0f;
        const float sigma2 = sigma * sigma;
        for (FlashPosition& p : positions) {
            const float dx = static_cast<float>(p.x - layout.cx);
            const float dy = static_cast<float>(p.y - layout.cy);
            const float e = std::exp(-(dx * dx + dy * dy) / sigma2);
            const float g = 1.0f - 0.75f * e;
            p.x = ToPixel(g * dx + cx, layout.width);
            p.y = ToPixel(g * dy + cy, layout.height);
        }
    } else if (isphere == kSphericalCorrection) {
        if (perScan < 1 || static_cast<size_t>(perScan) > positions.size()) return std::nullopt;
        // d is the head distance in pixels.
        const float d = result.ppu * fdisthead;
        if (!(d > 0.0f) || !std::isfinite(d)) return std::nullopt;
        const FlashPosition& last = positions[static_cast<size_t>(perScan) - 1];
        const int32_t dxm = last.cellX + layout.pitch / 2 - layout.cx;
        const int32_t dym = last.cellY + layout.pitch / 2 - layout.cy;
        const float m = static_cast<float>(std::max(dxm, dym));
        const float a = m / d;
        if (!BelowRightAngle(a)) return std::nullopt;
        // Chosen so that the outer edge m, projected by d·tan(a), comes back to m. Example: m 500,
        // d 1000 gives a 0.5, tan 0.546 and shrink 0.915.
        result.shrink = m / (d * std::tan(a));
        if (!(result.shrink > 0.0f) || !std::isfinite(result.shrink)) return std::nullopt;

        auto angle = [&](const FlashPosition& p, float& dx, float& dy) {
            dx = static_cast<float>(p.x - layout.cx);
            dy = static_cast<float>(p.y - layout.cy);
            const float r = std::sqrt(dx * dx + dy * dy);
            // The 0.1 keeps the angle above zero, so tan(t)/t stays defined for a position at the
            // very centre.
            return (r + 0.1f) / d;
        };
        // Beyond 90° the projection folds back through the centre: refuse before moving any.
        for (const FlashPosition& p : positions) {
            float dx, dy;
            if (!BelowRightAngle(angle(p, dx, dy))) return std::nullopt;
        }
        for (FlashPosition& p : positions) {
            float dx, dy;
            const float t = angle(p, dx, dy);
            // q stretches the distance r to d·tan(t)·shrink, so a position's angle from the eye
            // matches its offset on the flat screen.
            const float q = std::tan(t) / t * result.shrink;
            p.x = ToPixel(q * dx + cx, layout.width);
            p.y = ToPixel(q * dy + cy, layout.height);
        }
    }
    return result;
}

}  // namespace bv
