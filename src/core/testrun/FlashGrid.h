#pragma once
// The grid of flash positions laid over the stimulus window: its dimensions and geometry, the
// per-scan randomisation inside the cells and the three arrangements.
//
// The arithmetic follows the original program step by step — float32 where it stored floats,
// truncation toward zero, the random draws in their order — so that the same seed puts the same
// flashes at the same places.

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/RawData.h"

namespace bv {

class MsvcRandom;

// One flash position of one scan, in pixels of the drawing area (origin 0,0).
struct FlashPosition {
    int32_t x = 0, y = 0;          // flash centre after the arrangement (drawn and recorded)
    int32_t randX = 0, randY = 0;  // after the randomisation, before the arrangement
    int32_t cellX = 0, cellY = 0;  // centre of the grid cell
    bool operator==(const FlashPosition&) const = default;
};

enum Arrangement : int32_t {
    kEqualDistribution = 0,
    kHighResolution = 1,   // denser in the centre
    kSphericalCorrection = 2,  // equal angular distribution
};

// Most slots a run may have: the record keeps slot numbers in 16 bits.
constexpr int32_t kMaxRunSlots = 32767;

// Columns for `rows` grid rows on `screen`: trunc(width · rows / height), in extended precision.
// 0 when the screen has no area or rows < 1.
int32_t ColumnsForRows(const ScreenRect& screen, int32_t rows);

// Prompt entries per scan for N positions: trunc(fdynjump · N + 0.5). −1 when that is not a
// number in 0 … N (absurd fdynjump), so callers can refuse instead of converting garbage.
int32_t PromptCount(int32_t positions, float fdynjump);

// Where the grid lies in the drawing area.
struct GridLayout {
    int32_t width = 0, height = 0;  // drawing area
    int32_t ncols = 0, nrows = 0;
    int32_t pitch = 0;  // edge of a square cell
    int32_t xoff = 0, yoff = 0;  // top-left corner of the grid
    int32_t cx = 0, cy = 0;      // centre of the drawing area
    float rmax = 0;              // centre to the grid's top-left corner
    int32_t perScan() const { return ncols * nrows; }
};

// The periphery size factor the geometry must leave room for: fcrpera when icrsperi enlarges
// flashes at the periphery (1, 2, 5, 6), else 1.
float PeripherySizeFactor(int32_t icrsperi, float fcrpera);

// Pitch and offsets for a grid of ncols × nrows on a width × height area, leaving room for the
// largest half arm of a flash of `flashSize` (relative to the height) times `sizeFactor`.
// None when no cell of at least one pixel fits or the inputs are absurd.
std::optional<GridLayout> ComputeLayout(int32_t width, int32_t height, int32_t ncols,
                                        int32_t nrows, float flashSize, float sizeFactor);

// The cells of scan 0 copied to `nscans` scans: x, y at the cell's top-left corner, cellX, cellY
// at its centre; index s·N + r·ncols + k.
std::vector<FlashPosition> BuildCells(const GridLayout& layout, int32_t nscans);

// Randomisation spreads: per-flash share of the pitch in the first scan (dvari) and in the later
// scans (dvarf), and the random share of the per-scan base offset (dvaro). Each in 0 … 1.
struct Spread {
    double dvari = 0, dvarf = 0, dvaro = 0;
    bool valid() const;
};

// Moves every position by its random offset inside its cell, scan 0 with dvari and one base
// offset, all later scans with dvarf and one shared base offset; then randX, randY = x, y.
// Draws 2 + 2N for scan 0, then 2 + 2N per later scan, from `random`.
void RandomisePositions(std::vector<FlashPosition>& positions, int32_t perScan, int32_t pitch,
                        const Spread& spread, MsvcRandom& random);

// Result of the arrangement: the screen's pixels per unit of fscreen and the spherical scale.
struct ArrangeResult {
    float ppu = 0;
    float shrink = 1;
};

// Applies the arrangement `isphere` to every position (x, y from randX, randY) and returns ppu
// and shrink. `positions[perScan − 1]` must be the last cell of scan 0. A centre that would
// fall outside the drawing area is kept on its edge. None when the arrangement is undefined
// for these settings: a screen size ≤ 0, or under spherical correction a head distance ≤ 0 or
// one so short that a position lies 90° or more off the axis.
std::optional<ArrangeResult> ArrangePositions(std::vector<FlashPosition>& positions,
                                              int32_t perScan, const GridLayout& layout,
                                              int32_t isphere, float fscreen, float fdisthead);

}  // namespace bv
