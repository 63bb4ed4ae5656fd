/*
 * Turns a measurement's grid flashes into an absolute sensitivity per grid position. It first maps
 * each grid entry (position × scan) to the flash slot actually shown there, then fixes the
 * strength of 0 dB from the mode, takes each position's centre from the first scan that showed it,
 * and averages −10·log10(seen / strongest) over the scans that saw it. When the screen calibration
 * gives degrees, each position also gets a cell reaching half-way to its neighbours. Mean and SD
 * of S are taken over the positions that are not censored.
 */
#include "analysis/AbsoluteSensitivity.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "analysis/DelayModel.h"
#include "analysis/Evaluation.h"
#include "testrun/Stimulus.h"
#include "util/SampleStats.h"

namespace bv {
namespace {

// Dynamic flash mode takes precedence over iautomode; only iautomode 1 counts as calibrated, and
// every other value gives seen / not seen.
AbsoluteScale ScaleOf(const CParam& p) {
    if (p.idynmode != 0) return AbsoluteScale::kGraded;
    return p.iautomode == 1 ? AbsoluteScale::kCalibrated : AbsoluteScale::kSeenNotSeen;
}

// The strength a grid flash was seen with, or nothing when it was not seen (or its record
// gives no positive strength).
std::optional<double> SeenStrength(const CRawdata& raw, const CParam& p, const FlashRecord& f) {
    // A hit of zero or less means the flash was not seen.
    if (f.ihit <= 0) return std::nullopt;
    double s = 0;
    if (p.idynmode != 0) {
        // The record keeps the ramp's times in milliseconds; RampTimeSeen and RampStrength take
        // seconds.
        const float rampSec = static_cast<float>(raw.irampms) / 1000.0f;
        const float t = RampTimeSeen(f.drt, raw.dpromptrt, rampSec);
        s = RampStrength(t, static_cast<float>(raw.irampstep) / 1000.0f, raw.frampgrow, raw.frampbright,
                         p.fdycrsmin, p.fdynbrmin);
    } else {
        s = static_cast<double>(f.fbright) * static_cast<double>(f.fsize);
    }
    // The negated comparison also rejects NaN. A flash seen without a usable strength therefore
    // counts as shown but not seen.
    if (!(s > 0) || !std::isfinite(s)) return std::nullopt;
    return s;
}

// The strength of S = 0 dB.
double Strongest(const CRawdata& raw, const CParam& p, const std::vector<int32_t>& slots) {
    switch (ScaleOf(p)) {
        case AbsoluteScale::kGraded:
            // The ramp's strength at its full length, irampms, is the strongest it can show.
            return RampStrength(static_cast<float>(raw.irampms) / 1000.0f, static_cast<float>(raw.irampstep) / 1000.0f,
                                raw.frampgrow, raw.frampbright, p.fdycrsmin, p.fdynbrmin);
        case AbsoluteScale::kCalibrated: {
            // The calibration chooses at most crsmax, drawn at full brightness; the periphery
            // setting may enlarge it further out by up to fcrpera.
            const double enlarge = PeripheryEnlargesSize(p.icrsperi) ? std::max(1.0f, p.fcrpera) : 1.0;
            // For example, crsmax 2 and fcrpera 1.5 with an enlarging periphery give 3. An fcrpera
            // below 1 is raised to 1, so the periphery never lowers the strongest strength.
            return static_cast<double>(p.crsmax) * enlarge;
        }
        case AbsoluteScale::kSeenNotSeen: {
            // Starting at 0 means a run with no shown grid flash gives 0, and the caller then
            // returns an empty field.
            double most = 0;
            for (const int32_t slot : slots) {
                const FlashRecord& f = raw.flashes[static_cast<size_t>(slot)];
                most = std::max(most, static_cast<double>(f.fbright) * static_cast<double>(f.fsize));
            }
            return most;
        }
    }
    return 0;
}

// Half-way between a centre and its neighbour on one side, mirrored at the edge of the grid.
double HalfWay(double self, const double* before, const double* after) {
    // For example, self 100 with a neighbour before it at 80 gives 90. At the edge, self 100 with
    // only the neighbour after at 120 gives the mirrored 90. With no neighbour at all the cell
    // collapses to its centre on that side.
    if (before != nullptr) return (self + *before) / 2;
    if (after != nullptr) return self - (*after - self) / 2;
    return self;
}

}  // namespace

const char* AbsoluteScaleName(AbsoluteScale scale) {
    switch (scale) {
        case AbsoluteScale::kGraded: return "graded";
        case AbsoluteScale::kSeenNotSeen: return "seen_not_seen";
        case AbsoluteScale::kCalibrated: return "calibrated";
    }
    // Reached only for a value outside the enumerators.
    return "graded";
}

AbsoluteField AbsoluteSensitivity(const CRawdata& raw, const CParam& p) {
    AbsoluteField field;
    field.scale = ScaleOf(p);
    const int64_t cols = raw.ncols, rows = raw.nrows, scans = raw.nscans;
    // Without a grid the field carries only its scale.
    if (cols <= 0 || rows <= 0 || scans <= 0) return field;
    const int64_t perScan = cols * rows;
    // gridslot must hold an entry for every position of every scan; a shorter one gives an empty
    // field instead of reading past its end.
    if (perScan * scans > static_cast<int64_t>(raw.gridslot.size())) return field;

    // The slot of each shown flash of the grid, per position and scan; −1 where none was shown
    // (an interrupted run) or it was a prompt flash (which says nothing of its place).
    std::vector<int32_t> slotOf(static_cast<size_t>(perScan * scans), -1);
    std::vector<int32_t> shownSlots;
    for (int64_t f = 0; f < perScan * scans; ++f) {
        const int32_t slot = raw.gridslot[static_cast<size_t>(f)];
        if (!IsUsedSlot(raw, slot) || raw.flashes[static_cast<size_t>(slot)].fdurms < 0) continue;
        slotOf[static_cast<size_t>(f)] = slot;
        shownSlots.push_back(slot);
    }
    field.strongest = Strongest(raw, p, shownSlots);
    // A strongest strength that is not positive, or is not finite, gives no scale, so no positions
    // are produced.
    if (!(field.strongest > 0) || !std::isfinite(field.strongest)) return field;

    // Cell centres per grid position, from the first scan that showed it.
    std::vector<std::optional<std::pair<double, double>>> centre(static_cast<size_t>(perScan));
    for (int64_t k = 0; k < perScan; ++k) {
        // The loop stops at the first scan with a slot, so a centre from a later scan is never
        // used.
        for (int64_t s = 0; s < scans && !centre[static_cast<size_t>(k)]; ++s) {
            const int32_t slot = slotOf[static_cast<size_t>(s * perScan + k)];
            if (slot < 0) continue;
            const FlashRecord& f = raw.flashes[static_cast<size_t>(slot)];
            centre[static_cast<size_t>(k)] = std::make_pair(static_cast<double>(f.icx), static_cast<double>(f.icy));
        }
    }
    // Off-grid cells and positions never shown both return null. Such positions get no entry and
    // never serve as neighbours for cell bounds.
    auto at = [&](int64_t r, int64_t c) -> const std::pair<double, double>* {
        if (r < 0 || r >= rows || c < 0 || c >= cols) return nullptr;
        const auto& q = centre[static_cast<size_t>(r * cols + c)];
        return q ? &*q : nullptr;
    };

    const VisualAngle angle(raw.rcscreen, p.fscreen, p.fdisthead);
    // When the calibration gives no degrees, `at` and the cell bounds keep their default zeros.
    field.placed = angle.Valid();
    std::vector<double> seen;
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t c = 0; c < cols; ++c) {
            const auto* q = at(r, c);
            if (q == nullptr) continue;
            PositionSensitivity pos;
            pos.row = static_cast<int32_t>(r);
            pos.column = static_cast<int32_t>(c);
            pos.px = q->first;
            pos.py = q->second;
            double dbSum = 0;
            for (int64_t s = 0; s < scans; ++s) {
                const int32_t slot = slotOf[static_cast<size_t>(s * perScan + r * cols + c)];
                if (slot < 0) continue;
                ++pos.shown;
                const std::optional<double> seen = SeenStrength(raw, p, raw.flashes[static_cast<size_t>(slot)]);
                if (!seen) continue;
                ++pos.seen;
                // For example, strongest 4 and seen 0.4 give −10·log10(0.1) = 10 dB.
                dbSum += -10.0 * std::log10(*seen / field.strongest);
            }
            // A censored position gets the floor only as a placeholder.
            pos.db = pos.seen > 0 ? dbSum / pos.seen : kSensitivityFloorDb;
            if (field.placed) {
                pos.at = angle.FromPixels(pos.px, pos.py);
                const auto* l = at(r, c - 1);
                const auto* rt = at(r, c + 1);
                const auto* up = at(r - 1, c);
                const auto* dn = at(r + 1, c);
                // x0 lies toward the left neighbour and x1 toward the right one. The same HalfWay
                // call with its arguments swapped mirrors the missing side at an edge.
                const double x0 = HalfWay(pos.px, l ? &l->first : nullptr, rt ? &rt->first : nullptr);
                const double x1 = HalfWay(pos.px, rt ? &rt->first : nullptr, l ? &l->first : nullptr);
                const double y0 = HalfWay(pos.py, up ? &up->second : nullptr, dn ? &dn->second : nullptr);
                const double y1 = HalfWay(pos.py, dn ? &dn->second : nullptr, up ? &up->second : nullptr);
                const Degrees a = angle.FromPixels(x0, y0), b = angle.FromPixels(x1, y1);
                // Taking min and max keeps left ≤ right and bottom ≤ top, whatever direction
                // FromPixels maps the pixel axes to.
                pos.left = std::min(a.x, b.x);
                pos.right = std::max(a.x, b.x);
                pos.bottom = std::min(a.y, b.y);
                pos.top = std::max(a.y, b.y);
            }
            if (pos.Censored()) {
                ++field.censored;
            } else {
                ++field.seenPositions;
                seen.push_back(pos.db);
            }
            field.positions.push_back(pos);
        }
    }
    // With no seen positions, meanDb and sdDb stay 0.
    if (!seen.empty()) {
        field.meanDb = SampleMean(seen);
        field.sdDb = SampleSd(seen);
    }
    return field;
}

}  // namespace bv
