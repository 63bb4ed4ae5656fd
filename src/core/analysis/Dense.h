#pragma once
// CDense: the two maps of a measurement over the visual field, built from the evaluated raw
// record — the sensitivity map and the response-time map — with the grid of cell corner points
// in the pixels of the screen the run used, and the document's copies of the map and page
// layout settings for the view.
//
// A map is W × H cells, row by row, values 0 … 1. A response time t is stored as 2^(−t / tref),
// tref being davgrt (static flash mode) or drtref (dynamic flash mode); 0 means no hit. Cell
// (i, j) has the corners (i, j), (i, j + 1), (i + 1, j), (i + 1, j + 1) of the corner grid,
// which has W + 1 columns and H + 1 rows.

#include <cstdint>
#include <vector>

#include "analysis/RawData.h"
#include "params/Param.h"

namespace bv {

struct MapPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const MapPoint&) const = default;
};

class CDense {
public:
    // Takes interopt, the layout values and irespjmode from the document's working set m_param
    // (when the document is made and whenever its run copies are refreshed).
    void Init(const CParam& working);

    // Builds both maps and the corner grid from the evaluated record `raw`, and writes its
    // fvalmax, fvalmin and (dynamic flash mode with integration) fnormused.
    // nx, ny, integr, nscan: the grid of the build — the run copy's after a run, after loading
    // and after storing; m_paramSaved's after a re-evaluation. idynmode: of the run copy m_run;
    // irespjmode: of the working set m_param (1: the response-time map uses the per-cell prompt
    // times when the evaluation provided them).
    // A grid of fewer than 2 rows or columns, or larger than the record's slot table, cannot be
    // built: the maps are then empty (W = H = 0) and the result is false. An integration beyond
    // the grid is lowered to the largest the grid allows, a negative one raised to 0.
    bool BuildMaps(CRawdata& raw, int32_t nx, int32_t ny, int32_t integr, int32_t nscan, int32_t idynmode,
                   int32_t irespjmode);

    int32_t W() const { return nmapcols; }
    int32_t H() const { return nmaprows; }
    float Sensitivity(int32_t i, int32_t j) const { return fsensmap[static_cast<size_t>(i) * nmapcols + j]; }
    float ResponseTime(int32_t i, int32_t j) const { return frtmap[static_cast<size_t>(i) * nmapcols + j]; }
    // Corner (i, j), i in 0 … H, j in 0 … W.
    MapPoint Corner(int32_t i, int32_t j) const { return corners[static_cast<size_t>(i) * ncorncols + j]; }

    int32_t ncorncols = 0;  // W + 1
    int32_t ncornrows = 0;  // H + 1
    int32_t nintegr = 0;    // integration points I of the build
    int32_t nscans = 0;     // scans S of the build
    int32_t interopt = 0;   // 1: interpolated maps of double resolution
    int32_t nmapcols = 0;   // W
    int32_t nmaprows = 0;   // H
    float fsamples = 0;     // (I + 1)² · S flash values per cell
    std::vector<float> fsensmap;
    std::vector<float> frtmap;
    std::vector<MapPoint> corners;
    std::vector<MapPoint> devpoints;  // the corners placed on a device, written by the view

    float fborder = 0;
    float fmovleft = 0;
    double scale = 0;
    double dlegposl = 0;
    double dlegposr = 0;
    int32_t ilegsteps = 0;
    float ftextshft = 0;
    float fprtborder = 0;
    uint8_t blegflg = 0;
    int32_t irespjmode = 0;

private:
    // The stretch of the sensitivity map scales the record's fnormused. A build that follows no
    // new evaluation (the one after storing a file) must not scale it again: the build remembers
    // what it scaled, and a record still showing exactly that result is scaled from the value
    // the evaluation gave.
    bool m_normScaled = false;
    float m_normIn = 0;
    float m_normOut = 0;
    float m_normRef = 0;
    float m_normFactor = 1;
};

}  // namespace bv
