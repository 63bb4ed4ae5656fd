#include "analysis/BlindSpot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "util/ClassicLocale.h"

namespace bv {
namespace {

double Rad(double deg) { return deg * std::numbers::pi / 180.0; }

// How far (log10) a flash may lie above the threshold its eccentricity predicts before it counts
// as a dip: twice the strength. A missed flash counts as kMissed.
constexpr double kDip = 0.3;
constexpr double kMissed = 1.5;
// The search window around the expected centre: wide enough for a head 25 % off the distance
// entered, narrow enough to keep a scotoma near fixation out.
constexpr double kSearchX = 6.0;
constexpr double kSearchY = 5.0;
// The dip's extent around its deepest flash: a whole blind spot (5.5° × 7.5°) and a little more,
// since the deepest may lie at its edge.
constexpr double kClusterX = 6.0;
constexpr double kClusterY = 8.0;
// Fewer seen flashes than this give no trustworthy trend of threshold with eccentricity.
constexpr size_t kMinSeen = 8;

double Eccentricity(const Degrees& d) { return std::hypot(d.x, d.y); }

// log10 strength = a + b · eccentricity, least squares over the seen flashes.
struct Trend {
    double a = 0, b = 0;
    double At(double e) const { return a + b * e; }
};

std::optional<Trend> FitTrend(const std::vector<BlindSpotSample>& samples) {
    double n = 0, se = 0, sl = 0, see = 0, sel = 0;
    for (const BlindSpotSample& s : samples) {
        if (!s.seen || !(s.strength > 0)) continue;
        const double e = Eccentricity(s.at), l = std::log10(s.strength);
        n += 1;
        se += e;
        sl += l;
        see += e * e;
        sel += e * l;
    }
    if (n < static_cast<double>(kMinSeen)) return std::nullopt;
    const double var = see - se * se / n;
    Trend t;
    t.b = var > 1e-9 ? (sel - se * sl / n) / var : 0.0;
    t.a = (sl - t.b * se) / n;
    if (!std::isfinite(t.a) || !std::isfinite(t.b)) return std::nullopt;
    return t;
}

}  // namespace

std::vector<BlindSpotSample> BlindSpotSamples(const CRawdata& raw, float fscreen, float fdisthead) {
    std::vector<BlindSpotSample> out;
    const VisualAngle angle(raw.rcscreen, fscreen, fdisthead);
    if (!angle.Valid()) return out;
    const size_t n = std::min<size_t>(raw.flashes.size(), raw.nflashes > 0 ? static_cast<size_t>(raw.nflashes) : 0);
    for (const int32_t slot : raw.gridslot) {
        if (slot < 0 || static_cast<size_t>(slot) >= n) continue;
        const FlashRecord& f = raw.flashes[static_cast<size_t>(slot)];
        if (f.fdurms < 0) continue;  // a prompt flash says nothing of its place
        BlindSpotSample s;
        s.at = angle.FromPixels(f.ix, f.iy);
        s.seen = f.ihit > 0;
        s.strength = static_cast<double>(f.fbright) * static_cast<double>(f.fsize);
        out.push_back(s);
    }
    return out;
}

BlindSpotCheck FindBlindSpot(const std::vector<BlindSpotSample>& samples, float fdisthead) {
    BlindSpotCheck out;
    if (!(fdisthead > 0)) return out;
    const std::optional<Trend> trend = FitTrend(samples);
    if (!trend) return out;

    // How far each flash lies above the trend: the depth of the dip there.
    std::vector<double> depth(samples.size());
    for (size_t k = 0; k < samples.size(); ++k) {
        const BlindSpotSample& s = samples[k];
        const double r = s.seen && s.strength > 0 ? std::log10(s.strength) - trend->At(Eccentricity(s.at)) : kMissed;
        depth[k] = std::min(r, kMissed);
    }

    double bestWeight = 0;
    for (const double side : {1.0, -1.0}) {
        auto inWindow = [&](size_t k) {
            const Degrees& p = samples[k].at;
            return depth[k] > kDip && std::fabs(side * p.x - kBlindSpotEccentricity) < kSearchX &&
                   std::fabs(p.y - kBlindSpotElevation) < kSearchY;
        };
        size_t deepest = samples.size();
        for (size_t k = 0; k < samples.size(); ++k) {
            if (inWindow(k) && (deepest == samples.size() || depth[k] > depth[deepest])) deepest = k;
        }
        if (deepest == samples.size()) continue;
        // The dip's centre: its flashes weighted by their depth.
        double weight = 0, x = 0, y = 0;
        for (size_t k = 0; k < samples.size(); ++k) {
            const Degrees& p = samples[k].at;
            if (!inWindow(k) || std::fabs(p.x - samples[deepest].at.x) > kClusterX ||
                std::fabs(p.y - samples[deepest].at.y) > kClusterY) {
                continue;
            }
            weight += depth[k];
            x += p.x * depth[k];
            y += p.y * depth[k];
        }
        // Of two dips, the deeper and wider one is the blind spot.
        if (weight > bestWeight) {
            bestWeight = weight;
            out.found = true;
            out.centre = {x / weight, y / weight};
        }
    }
    if (!out.found) return out;
    out.rightEye = out.centre.x > 0;
    const double eccentricity = std::fabs(out.centre.x);
    out.distanceFits = std::fabs(eccentricity - kBlindSpotEccentricity) <= kBlindSpotTolerance;
    out.suggestedDistance = DistanceForEccentricity(eccentricity, fdisthead);
    return out;
}

BlindSpotCheck MappedBlindSpot(const CRawdata& raw, float fscreen, float fdisthead) {
    BlindSpotCheck out;
    out.source = BlindSpotCheck::Source::Mapped;
    const LocatedBlindSpot& b = raw.catches.blindSpot;
    const VisualAngle angle(raw.rcscreen, fscreen, fdisthead);
    if (!raw.catches.present || b.status != BlindSpotStatus::Found || !angle.Valid()) return out;
    out.found = true;
    out.centre = angle.FromPixels(b.x, b.y);
    out.rightEye = b.side > 0;
    out.uncertainty = {b.sdX / angle.PixelsPerDegreeAt(out.centre.x), b.sdY / angle.PixelsPerDegreeAt(out.centre.y)};
    const double eccentricity = std::fabs(out.centre.x);
    out.tolerance = kBlindSpotFitFactor * std::hypot(kBlindSpotSpreadX, out.uncertainty.x);
    out.distanceFits = std::fabs(eccentricity - kBlindSpotEccentricity) <= out.tolerance;
    out.suggestedDistance = DistanceForEccentricity(eccentricity, fdisthead);
    return out;
}

BlindSpotCheck CheckBlindSpot(const CRawdata& raw, const CParam& saved) {
    if (raw.catches.present && raw.catches.blindSpot.status == BlindSpotStatus::Found) {
        return MappedBlindSpot(raw, saved.fscreen, saved.fdisthead);
    }
    return FindBlindSpot(BlindSpotSamples(raw, saved.fscreen, saved.fdisthead), saved.fdisthead);
}

double DistanceForEccentricity(double eccentricity, double fdisthead) {
    return fdisthead * std::tan(Rad(eccentricity)) / std::tan(Rad(kBlindSpotEccentricity));
}

std::string BlindSpotNote(const BlindSpotCheck& check, float fdisthead) {
    if (!check.found || check.distanceFits) return {};
    const double eccentricity = std::fabs(check.centre.x);
    // Numbers as the page writes them everywhere: a point, whatever the user's locale.
    const ClassicNumbers points;
    char text[240];
    std::snprintf(text, sizeof text,
                  "Blind spot found at %.1f\u00B0 (expected about %.1f\u00B0): the head was probably %s than the "
                  "%.4g set; about %.1f would fit.",
                  eccentricity, kBlindSpotEccentricity, eccentricity < kBlindSpotEccentricity ? "closer" : "farther",
                  static_cast<double>(fdisthead), check.suggestedDistance);
    return text;
}

}  // namespace bv
