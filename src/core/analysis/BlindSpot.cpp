#include "analysis/BlindSpot.h"

#include <cmath>
#include <cstdio>

#include "analysis/Dense.h"
#include "util/ClassicLocale.h"

namespace bv {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A cell counts as unseen below this share of the best sensitivity (about −13 dB).
constexpr float kUnseen = 0.05f;
// The search window around the expected centre: wide enough for a head 25 % off the distance
// entered, narrow enough to keep a scotoma near fixation out.
constexpr double kSearchX = 6.0;
constexpr double kSearchY = 5.0;
// A blind spot is about 5.5° × 7.5°; a cluster much larger is a defect that includes it.
constexpr double kMaxClusterArea = 120.0;  // square degrees

double Rad(double deg) { return deg * kPi / 180.0; }

struct Cell {
    Degrees centre;
    double area = 0;
};

}  // namespace

MapGrid MapGrid::Of(const CDense& d) {
    MapGrid g;
    g.columns = d.W();
    g.rows = d.H();
    for (int32_t i = 0; i < d.H(); ++i)
        for (int32_t j = 0; j < d.W(); ++j) g.sensitivity.push_back(d.Sensitivity(i, j));
    for (int32_t i = 0; i <= d.H(); ++i)
        for (int32_t j = 0; j <= d.W(); ++j) g.corners.push_back({static_cast<double>(d.Corner(i, j).x), static_cast<double>(d.Corner(i, j).y)});
    return g;
}

BlindSpotCheck FindBlindSpot(const MapGrid& map, const ScreenRect& screen, float fscreen, float fdisthead) {
    BlindSpotCheck out;
    const VisualAngle angle(screen, fscreen, fdisthead);
    const int32_t w = map.columns, h = map.rows;
    if (!angle.Valid() || w < 3 || h < 3) return out;
    if (map.sensitivity.size() != static_cast<size_t>(w) * h ||
        map.corners.size() != static_cast<size_t>(w + 1) * (h + 1)) {
        return out;
    }

    std::vector<Cell> cells(static_cast<size_t>(w) * h);
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < w; ++j) {
            Degrees c[4];
            for (int k = 0; k < 4; ++k) {
                const auto& p = map.corners[static_cast<size_t>(i + k / 2) * (w + 1) + j + k % 2];
                c[k] = angle.FromPixels(p[0], p[1]);
            }
            Cell& cell = cells[static_cast<size_t>(i) * w + j];
            cell.centre = {(c[0].x + c[1].x + c[2].x + c[3].x) / 4, (c[0].y + c[1].y + c[2].y + c[3].y) / 4};
            cell.area = std::fabs((c[1].x - c[0].x) * (c[2].y - c[0].y));
        }
    }
    auto unseen = [&](size_t k) { return !(map.sensitivity[k] >= kUnseen); };

    // Clusters of unseen cells, four-connected.
    std::vector<int> label(cells.size(), -1);
    double bestDistance = 1e300;
    for (size_t start = 0; start < cells.size(); ++start) {
        if (!unseen(start) || label[start] >= 0) continue;
        std::vector<size_t> members{start};
        label[start] = static_cast<int>(start);
        for (size_t q = 0; q < members.size(); ++q) {
            const int32_t i = static_cast<int32_t>(members[q] / static_cast<size_t>(w));
            const int32_t j = static_cast<int32_t>(members[q] % static_cast<size_t>(w));
            const int32_t di[4] = {-1, 1, 0, 0}, dj[4] = {0, 0, -1, 1};
            for (int n = 0; n < 4; ++n) {
                const int32_t a = i + di[n], b = j + dj[n];
                if (a < 0 || b < 0 || a >= h || b >= w) continue;
                const size_t k = static_cast<size_t>(a) * w + b;
                if (unseen(k) && label[k] < 0) {
                    label[k] = static_cast<int>(start);
                    members.push_back(k);
                }
            }
        }
        double area = 0, x = 0, y = 0;
        bool touchesEdge = false;
        for (size_t k : members) {
            area += cells[k].area;
            x += cells[k].centre.x * cells[k].area;
            y += cells[k].centre.y * cells[k].area;
            const size_t i = k / static_cast<size_t>(w), j = k % static_cast<size_t>(w);
            touchesEdge |= i == 0 || j == 0 || i + 1 == static_cast<size_t>(h) || j + 1 == static_cast<size_t>(w);
        }
        if (area <= 0 || area > kMaxClusterArea) continue;
        x /= area;
        y /= area;
        // A cluster cut by the field's edge has no trustworthy centre.
        if (touchesEdge) continue;
        const double dx = std::fabs(x) - kBlindSpotEccentricity;
        const double dy = y - kBlindSpotElevation;
        if (std::fabs(dx) > kSearchX || std::fabs(dy) > kSearchY) continue;
        const double distance = std::hypot(dx, dy);
        if (distance < bestDistance) {
            bestDistance = distance;
            out.found = true;
            out.centre = {x, y};
        }
    }
    if (!out.found) return out;
    out.rightEye = out.centre.x > 0;
    const double eccentricity = std::fabs(out.centre.x);
    out.distanceFits = std::fabs(eccentricity - kBlindSpotEccentricity) <= kBlindSpotTolerance;
    // The offset on the screen stays; the distance that shows it at the expected angle.
    out.suggestedDistance = static_cast<double>(fdisthead) * std::tan(Rad(eccentricity)) / std::tan(Rad(kBlindSpotEccentricity));
    return out;
}

std::string BlindSpotNote(const BlindSpotCheck& check, float fdisthead) {
    if (!check.found || check.distanceFits) return {};
    const ClassicNumbers points;
    const double eccentricity = std::fabs(check.centre.x);
    char text[200];
    std::snprintf(text, sizeof text,
                  "Blind spot found at %.1f\u00B0 (expected about %.1f\u00B0): the head was probably %s than the "
                  "%.4g set; %.3g would fit.",
                  eccentricity, kBlindSpotEccentricity, eccentricity < kBlindSpotEccentricity ? "closer" : "farther",
                  static_cast<double>(fdisthead), check.suggestedDistance);
    return text;
}

}  // namespace bv
