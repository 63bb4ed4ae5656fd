#include "analysis/Dense.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/DelayModel.h"

namespace bv {

namespace {

constexpr double kLn2 = 0.69314718055994530942;

// a and b of one flash: its sensitivity value and its encoded response time.
struct FlashValue {
    float a = 0;
    float b = 0;
};

float EncodeTime(double t, double ref) {
    // Without a positive reference the time cannot be encoded; the cell shows no hit rather
    // than a value outside 0 … 1.
    if (!(ref > 0.0)) return 0.0f;
    const double b = std::exp(-kLn2 * t / ref);
    return std::isfinite(b) ? static_cast<float>(b) : 0.0f;
}

float Unit(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }  // NaN gives 0

struct Node {
    int64_t x = 0;
    int64_t y = 0;
};

int32_t ToPixel(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

void CDense::Init(const CParam& working) {
    interopt = working.interopt;
    fborder = working.fborder;
    fmovleft = working.fmovleft;
    scale = working.scale;
    dlegposl = working.dlegposl;
    dlegposr = working.dlegposr;
    ilegsteps = working.ilegsteps;
    ftextshft = working.ftextshft;
    fprtborder = working.fprtborder;
    blegflg = working.blegflg;
    irespjmode = working.irespjmode;
}

bool CDense::BuildMaps(CRawdata& raw, int32_t nx, int32_t ny, int32_t integr, int32_t nscan, int32_t idynmode,
                       int32_t irespjmode) {
    const int64_t Nx = nx;
    const int64_t Ny = ny;
    const auto nslots = static_cast<int64_t>(raw.gridslot.size());
    if (Nx < 2 || Ny < 2 || Nx * Ny > nslots) {
        ncorncols = ncornrows = nmapcols = nmaprows = 0;
        nintegr = 0;
        nscans = nscan;
        fsamples = 0;
        fsensmap.clear();
        frtmap.clear();
        corners.clear();
        devpoints.clear();
        raw.fvalmax = 0;
        raw.fvalmin = 0;
        return false;
    }
    const int64_t I = std::clamp<int64_t>(integr, 0, std::min(Nx, Ny) - 1);
    const int64_t S = nscan;
    const bool interp = interopt != 0;

    // 1. Dimensions.
    int64_t W = I > 0 ? Nx - I : Nx;
    int64_t H = I > 0 ? Ny - I : Ny;
    if (interp) {
        W = I >= 1 ? 2 * W + 1 : 2 * W - 1;
        H = I >= 1 ? 2 * H + 1 : 2 * H - 1;
    }
    nintegr = static_cast<int32_t>(I);
    nscans = nscan;
    nmapcols = static_cast<int32_t>(W);
    nmaprows = static_cast<int32_t>(H);
    ncorncols = nmapcols + 1;
    ncornrows = nmaprows + 1;
    fsamples = static_cast<float>((I + 1) * (I + 1) * S);

    // 2. Arrays.
    fsensmap.assign(static_cast<size_t>(W * H), 0.0f);
    frtmap.assign(static_cast<size_t>(W * H), 0.0f);
    corners.assign(static_cast<size_t>((W + 1) * (H + 1)), MapPoint{});
    devpoints.assign(corners.size(), MapPoint{});
    raw.fvalmax = 0.0f;
    raw.fvalmin = 1e30f;

    // Flash values, summed over the scans per grid position. A position without a flash in a
    // scan (an interrupted run, a damaged file) counts as a flash without a hit.
    const bool dynamic = idynmode != 0;
    const bool promptTimes = irespjmode != 0 && raw.bpromptrt != 0;
    auto flashValue = [&](int64_t f, int64_t r, int64_t k, bool& present) {
        FlashValue v;
        const int64_t slot = f < nslots ? raw.gridslot[f] : -1;
        present = IsUsedSlot(raw, slot);
        if (!present) return v;
        const FlashRecord& rec = raw.flashes[slot];
        if (!dynamic) {
            v.a = rec.ihit > 0 ? 1.0f : 0.0f;
            const auto t = static_cast<float>(rec.drt);
            v.b = t > 0.0f ? EncodeTime(t, raw.davgrt) : 0.0f;
        } else {
            v.a = slot < static_cast<int64_t>(raw.fsensit.size()) ? Unit(raw.fsensit[slot]) : 0.0f;
            float t = 0.0f;
            if (!promptTimes) {
                t = static_cast<float>(rec.drt - raw.dcentredly);
            } else {
                const int64_t cell = r * Nx + k;
                t = cell < static_cast<int64_t>(raw.fpromptrt.size()) ? raw.fpromptrt[cell] : 0.0f;
            }
            v.b = t >= 0.001f ? EncodeTime(t, raw.drtref) : 0.0f;
        }
        return v;
    };
    std::vector<float> sumA(static_cast<size_t>(Nx * Ny), 0.0f);
    std::vector<float> sumB(sumA.size(), 0.0f);
    // Flashes the screen did not show as asked are left out: their position's sum is the mean
    // of its other scans times the scans, so that the divisors below stay as they are.
    std::vector<int32_t> invalid(sumA.size(), 0);
    bool missing = false;
    for (int64_t s = 0; s < S; ++s) {
        if (s * Nx * Ny >= nslots) {
            missing = true;  // scans the record does not hold
            break;
        }
        for (int64_t r = 0; r < Ny; ++r) {
            for (int64_t k = 0; k < Nx; ++k) {
                bool present = false;
                const int64_t f = s * Nx * Ny + r * Nx + k;
                if (f < nslots && IsInvalidFlash(raw.frames.VerdictOf(raw.gridslot[f]))) {
                    ++invalid[r * Nx + k];
                    continue;
                }
                const FlashValue v = flashValue(f, r, k, present);
                missing = missing || !present;
                if (present) {
                    raw.fvalmax = std::max(raw.fvalmax, v.a);
                    raw.fvalmin = std::min(raw.fvalmin, v.a);
                }
                sumA[r * Nx + k] += v.a;
                sumB[r * Nx + k] += v.b;
            }
        }
    }
    for (size_t c = 0; c < invalid.size(); ++c) {
        if (invalid[c] == 0) continue;
        const int64_t valid = S - invalid[c];
        if (valid <= 0) {
            missing = true;  // no scan showed it as asked: as a position without a flash
            continue;
        }
        sumA[c] = sumA[c] / static_cast<float>(valid) * static_cast<float>(S);
        sumB[c] = sumB[c] / static_cast<float>(valid) * static_cast<float>(S);
    }
    if (missing) {
        raw.fvalmin = std::min(raw.fvalmin, 0.0f);
        raw.fvalmax = std::max(raw.fvalmax, 0.0f);
    }
    if (raw.fvalmin > raw.fvalmax) raw.fvalmin = raw.fvalmax;  // nothing read at all

    // 3. Block values (origin r, k; I + 1 positions square; all scans) and point values.
    const float samples = fsamples;
    const auto fS = static_cast<float>(S);
    auto block = [&](const std::vector<float>& sum, int64_t r, int64_t k) {
        float total = 0.0f;
        for (int64_t rr = r; rr <= r + I; ++rr)
            for (int64_t kk = k; kk <= k + I; ++kk) total += sum[rr * Nx + kk];
        return SafeDiv(total, samples);
    };
    auto point = [&](const std::vector<float>& sum, int64_t r, int64_t k) { return SafeDiv(sum[r * Nx + k], fS); };

    auto buildMap = [&](std::vector<float>& map, const std::vector<float>& sum) {
        auto m = [&](int64_t i, int64_t j) -> float& { return map[i * W + j]; };
        if (!interp) {
            // 4. One block per cell.
            for (int64_t i = 0; i < H; ++i)
                for (int64_t j = 0; j < W; ++j) m(i, j) = block(sum, i, j);
            return;
        }
        // 5. Interpolation: odd cells are blocks, even cells smooth a grid position with its
        // four diagonal odd neighbours, and the rest lie halfway between.
        for (int64_t i = 1; i < H; i += 2)
            for (int64_t j = 1; j < W; j += 2) m(i, j) = block(sum, i / 2, j / 2);
        for (int64_t i = 2; i <= H - 3; i += 2)
            for (int64_t j = 2; j <= W - 3; j += 2)
                m(i, j) = (point(sum, i / 2, j / 2) + m(i - 1, j - 1) + m(i - 1, j + 1) + m(i + 1, j - 1) +
                           m(i + 1, j + 1)) /
                          5.0f;
        for (int64_t j = 2; j <= W - 3; j += 2) {
            m(0, j) = (2.0f * (m(1, j - 1) + m(1, j + 1)) + point(sum, 0, j / 2)) / 5.0f;
            m(H - 1, j) = (2.0f * (m(H - 2, j - 1) + m(H - 2, j + 1)) + point(sum, (H - 1) / 2, j / 2)) / 5.0f;
        }
        for (int64_t i = 2; i <= H - 3; i += 2) {
            m(i, 0) = (2.0f * (m(i - 1, 1) + m(i + 1, 1)) + point(sum, i / 2, 0)) / 5.0f;
            m(i, W - 1) = (2.0f * (m(i - 1, W - 2) + m(i + 1, W - 2)) + point(sum, i / 2, (W - 1) / 2)) / 5.0f;
        }
        m(0, 0) = (point(sum, 0, 0) + 4.0f * m(1, 1)) / 5.0f;
        m(0, W - 1) = (4.0f * m(1, W - 2) + point(sum, 0, (W - 1) / 2)) / 5.0f;
        m(H - 1, 0) = (4.0f * m(H - 2, 1) + point(sum, (H - 1) / 2, 0)) / 5.0f;
        m(H - 1, W - 1) = (4.0f * m(H - 2, W - 2) + point(sum, (H - 1) / 2, (W - 1) / 2)) / 5.0f;
        for (int64_t i = 0; i < H; i += 2)
            for (int64_t j = 1; j < W - 1; j += 2) m(i, j) = (m(i, j - 1) + m(i, j + 1)) * 0.5f;
        for (int64_t i = 1; i < H - 1; i += 2)
            for (int64_t j = 0; j < W; j += 2) m(i, j) = (m(i - 1, j) + m(i + 1, j)) * 0.5f;
    };
    buildMap(fsensmap, sumA);
    buildMap(frtmap, sumB);

    // 6. Dynamic flash mode with integration: stretch the sensitivity map to the range of the
    // single flash values, which the averaging narrowed.
    if (dynamic && I > 0) {
        float mmax = 0.0f;
        float mmin = 1e30f;
        for (float v : fsensmap) {
            mmax = std::max(mmax, v);
            mmin = std::min(mmin, v);
        }
        const float factor =
            mmax > 1e-10f && mmin < mmax ? SafeDiv(raw.fvalmax - raw.fvalmin, mmax - mmin) : 1.0f;
        for (float& v : fsensmap) v = (v - mmin) * factor + raw.fvalmin;

        float base = raw.fnormused;
        if (m_normScaled && raw.fnormused == m_normOut && raw.fnormref == m_normRef && factor == m_normFactor)
            base = m_normIn;
        raw.fnormused = base * factor;
        m_normScaled = true;
        m_normIn = base;
        m_normOut = raw.fnormused;
        m_normRef = raw.fnormref;
        m_normFactor = factor;
    } else {
        m_normScaled = false;
    }
    // Rounding in the steps above must not carry a value past the ends of the palette.
    for (float& v : fsensmap) v = Unit(v);
    for (float& v : frtmap) v = Unit(v);

    // 7. Corner grid from Q(r, k), the cell centres of the grid positions.
    std::vector<Node> q(static_cast<size_t>(Nx * Ny));
    std::vector<char> knownX(q.size(), 0), knownY(q.size(), 0);
    for (int64_t r = 0; r < Ny; ++r) {
        for (int64_t k = 0; k < Nx; ++k) {
            // Scan 0 names the position; every scan has the same cell centre, so a position
            // missing in scan 0 takes it from a later scan.
            for (int64_t s = 0; s < std::max<int64_t>(S, 1); ++s) {
                const int64_t f = s * Nx * Ny + r * Nx + k;
                if (f >= nslots) break;
                const int64_t slot = raw.gridslot[f];
                if (!IsUsedSlot(raw, slot)) continue;
                q[r * Nx + k] = {raw.flashes[slot].icx, raw.flashes[slot].icy};
                knownX[r * Nx + k] = knownY[r * Nx + k] = 1;
                break;
            }
        }
    }
    // Still unknown: cell centres share x along a column and y along a row; failing that, an
    // even division of the screen.
    const ScreenRect& rc = raw.rcscreen;
    for (int64_t r = 0; r < Ny; ++r) {
        for (int64_t k = 0; k < Nx; ++k) {
            Node& p = q[r * Nx + k];
            if (!knownX[r * Nx + k]) {
                p.x = rc.left + (2 * k + 1) * (int64_t{rc.right} - rc.left) / (2 * Nx);
                for (int64_t rr = 0; rr < Ny; ++rr)
                    if (knownX[rr * Nx + k]) {
                        p.x = q[rr * Nx + k].x;
                        break;
                    }
            }
            if (!knownY[r * Nx + k]) {
                p.y = rc.top + (2 * r + 1) * (int64_t{rc.bottom} - rc.top) / (2 * Ny);
                for (int64_t kk = 0; kk < Nx; ++kk)
                    if (knownY[r * Nx + kk]) {
                        p.y = q[r * Nx + kk].y;
                        break;
                    }
            }
        }
    }
    auto qx = [&](int64_t r, int64_t k) { return q[r * Nx + k].x; };
    auto qy = [&](int64_t r, int64_t k) { return q[r * Nx + k].y; };
    std::vector<Node> nodes(corners.size());
    auto X = [&](int64_t i, int64_t j) -> int64_t& { return nodes[i * (W + 1) + j].x; };
    auto Y = [&](int64_t i, int64_t j) -> int64_t& { return nodes[i * (W + 1) + j].y; };

    if (!interp && I == 0) {
        // Each cell centred on its grid position; the outer nodes half a local spacing outside.
        for (int64_t i = 1; i < Ny; ++i)
            for (int64_t j = 1; j < Nx; ++j) {
                X(i, j) = (qx(i - 1, j - 1) + qx(i - 1, j) + qx(i, j - 1) + qx(i, j)) / 4;
                Y(i, j) = (qy(i - 1, j - 1) + qy(i - 1, j) + qy(i, j - 1) + qy(i, j)) / 4;
            }
        for (int64_t i = 1; i < Ny; ++i) {
            X(i, 0) = X(i, 1) - (qx(i - 1, 1) - qx(i, 0) + qx(i, 1) - qx(i - 1, 0)) / 2;
            Y(i, 0) = (qy(i - 1, 0) + qy(i, 0)) / 2;
            X(i, Nx) = (qx(i - 1, Nx - 1) - qx(i - 1, Nx - 2) - qx(i, Nx - 2) + qx(i, Nx - 1)) / 2 + X(i, Nx - 1);
            Y(i, Nx) = (qy(i, Nx - 1) + qy(i - 1, Nx - 1)) / 2;
        }
        for (int64_t j = 1; j < Nx; ++j) {
            X(0, j) = (qx(0, j - 1) + qx(0, j)) / 2;
            Y(0, j) = Y(1, j) - (qy(1, j - 1) - qy(0, j - 1) - qy(0, j) + qy(1, j)) / 2;
            X(Ny, j) = (qx(Ny - 1, j - 1) + qx(Ny - 1, j)) / 2;
            Y(Ny, j) = (qy(Ny - 1, j - 1) - qy(Ny - 2, j - 1) - qy(Ny - 2, j) + qy(Ny - 1, j)) / 2 + Y(Ny - 1, j);
        }
        X(0, 0) = qx(0, 0) - qx(0, 1) + X(0, 1);
        Y(0, 0) = Y(1, 0) - qy(1, 0) + qy(0, 0);
        X(0, Nx) = qx(0, Nx - 1) - qx(0, Nx - 2) + X(0, Nx - 1);
        Y(0, Nx) = qy(0, Nx - 1) - qy(1, Nx - 1) + Y(1, Nx);
        X(Ny, 0) = qx(Ny - 1, 0) - qx(Ny - 1, 1) + X(Ny, 1);
        Y(Ny, 0) = qy(Ny - 1, 0) - qy(Ny - 2, 0) + Y(Ny - 1, 0);
        X(Ny, Nx) = qx(Ny - 1, Nx - 1) - qx(Ny - 1, Nx - 2) + X(Ny, Nx - 1);
        Y(Ny, Nx) = Y(Ny - 1, Nx) - qy(Ny - 2, Nx - 1) + qy(Ny - 1, Nx - 1);
    } else if (!interp) {
        // The nodes are grid positions (odd I) or halfway between two (even I), so a cell
        // averaging an (I + 1)-square block is centred on the block.
        const int64_t h = (I - 1) / 2;
        const bool half = (I - 1) % 2 == 1;
        for (int64_t i = 0; i <= H; ++i)
            for (int64_t j = 0; j <= W; ++j) {
                int64_t x = qx(i + h, j + h);
                int64_t y = qy(i + h, j + h);
                if (half) {
                    x += (qx(i + h, j + h + 1) - x) / 2;
                    y += (qy(i + h + 1, j + h) - y) / 2;
                }
                X(i, j) = x;
                Y(i, j) = y;
            }
    } else {
        // Inner nodes a quarter and three quarters of the way between neighbouring grid
        // positions; the border extrapolated linearly.
        for (int64_t g = 0; g < (H + 1) / 2 - 1; ++g)
            for (int64_t k = 0; k < (W + 1) / 2 - 1; ++k) {
                X(2 * g + 1, 2 * k + 1) = (3 * qx(g, k) + qx(g, k + 1)) / 4;
                X(2 * g + 1, 2 * k + 2) = (qx(g, k) + 3 * qx(g, k + 1)) / 4;
                X(2 * g + 2, 2 * k + 1) = (3 * qx(g + 1, k) + qx(g + 1, k + 1)) / 4;
                X(2 * g + 2, 2 * k + 2) = (qx(g + 1, k) + 3 * qx(g + 1, k + 1)) / 4;
                Y(2 * g + 1, 2 * k + 1) = (3 * qy(g, k) + qy(g + 1, k)) / 4;
                Y(2 * g + 2, 2 * k + 1) = (qy(g, k) + 3 * qy(g + 1, k)) / 4;
                Y(2 * g + 1, 2 * k + 2) = (3 * qy(g, k + 1) + qy(g + 1, k + 1)) / 4;
                Y(2 * g + 2, 2 * k + 2) = (qy(g, k + 1) + 3 * qy(g + 1, k + 1)) / 4;
            }
        for (int64_t j = 1; j < W; ++j) {
            X(0, j) = X(1, j);
            Y(0, j) = 2 * Y(1, j) - Y(2, j);
        }
        for (int64_t i = 1; i < H; ++i) {
            X(i, 0) = 2 * X(i, 1) - X(i, 2);
            Y(i, 0) = Y(i, 1);
        }
        for (int64_t j = 1; j < W; ++j) {
            X(H, j) = X(H - 1, j);
            Y(H, j) = 2 * Y(H - 1, j) - Y(H - 2, j);
        }
        for (int64_t i = 1; i < H; ++i) {
            X(i, W) = 2 * X(i, W - 1) - X(i, W - 2);
            Y(i, W) = Y(i, W - 1);
        }
        X(0, 0) = 2 * X(0, 1) - X(0, 2);
        Y(0, 0) = 2 * Y(1, 0) - Y(2, 0);
        X(H, W) = 2 * X(H, W - 1) - X(H, W - 2);
        Y(H, W) = 2 * Y(H - 1, W) - Y(H - 2, W);
        X(H, 0) = 2 * X(H, 1) - X(H, 2);
        Y(H, 0) = 2 * Y(H - 1, 0) - Y(H - 2, 0);
        X(0, W) = 2 * X(0, W - 1) - X(0, W - 2);
        Y(0, W) = 2 * Y(1, W) - Y(2, W);
    }
    for (size_t n = 0; n < nodes.size(); ++n) corners[n] = {ToPixel(nodes[n].x), ToPixel(nodes[n].y)};
    return true;
}

}  // namespace bv
