/*
 * Builds the inputs the measurement page is drawn from: the map layout copied from a parameter
 * set, the maps and layout copied out of a dense build, the overlay's colour set and scan layout,
 * and the page input that ties them together. PageInput holds the document's parameter sets, run
 * copy, raw record and the maps by reference, and the picture by pointer. So the document, the
 * maps and the picture given to MakePageInput must outlive the input it returns.
 */
#include "view/PageInput.h"

#include "analysis/Dense.h"
#include "analysis/RawData.h"
#include "document/Document.h"
#include "params/Param.h"

namespace bv {

MapLayout MapLayout::From(const CParam& p) {
    MapLayout l;
    l.fborder = p.fborder;
    l.fmovleft = p.fmovleft;
    l.dlegposl = p.dlegposl;
    l.dlegposr = p.dlegposr;
    l.ilegsteps = p.ilegsteps;
    l.ftextshft = p.ftextshft;
    l.fprtborder = p.fprtborder;
    l.blegflg = p.blegflg;
    return l;
}

bool MapData::Consistent() const {
    if (columns <= 0 || rows <= 0) return false;
    // Sizes in 64 bits: absurd dimensions must not wrap into a plausible product.
    const uint64_t cells = static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows);
    // Corners must match exactly while the maps may be longer: 2 columns × 3 rows need 6 cells and
    // (2+1) × (3+1) = 12 corners.
    const uint64_t points = static_cast<uint64_t>(columns + 1ULL) * static_cast<uint64_t>(rows + 1ULL);
    return sensitivity.size() >= cells && responseTime.size() >= cells && corners.size() == points;
}

MapData MapData::From(const CDense& dense) {
    MapData m;
    m.columns = dense.nmapcols;
    m.rows = dense.nmaprows;
    m.sensitivity = dense.fsensmap;
    m.responseTime = dense.frtmap;
    m.corners.reserve(dense.corners.size());
    // Each MapPoint is rebuilt as a canvas Point from its x and y.
    for (const MapPoint& p : dense.corners) m.corners.push_back(Point{p.x, p.y});
    m.layout.fborder = dense.fborder;
    m.layout.fmovleft = dense.fmovleft;
    m.layout.dlegposl = dense.dlegposl;
    m.layout.dlegposr = dense.dlegposr;
    m.layout.ilegsteps = dense.ilegsteps;
    m.layout.ftextshft = dense.ftextshft;
    m.layout.fprtborder = dense.fprtborder;
    m.layout.blegflg = dense.blegflg;
    return m;
}

OverlayStyle OverlayStyle::For(const CParam& p, const CRawdata& raw) {
    OverlayStyle s;
    // icolset 1..3 picks sets 2..4; 0 and any other value fall to set 1.
    switch (p.icolset) {
    case 1: s.flashColor = p.ucolflash2; s.backColor = p.ucolbackg2; s.lineWidth = p.iflashwidth2; break;
    case 2: s.flashColor = p.ucolflash3; s.backColor = p.ucolbackg3; s.lineWidth = p.iflashwidth3; break;
    case 3: s.flashColor = p.ucolflash4; s.backColor = p.ucolbackg4; s.lineWidth = p.iflashwidth4; break;
    default: s.flashColor = p.ucolflash1; s.backColor = p.ucolbackg1; s.lineWidth = p.iflashwidth1; break;
    }
    s.nscans = raw.nscans;
    // Integer division: 120 slots over 3 scans gives 40, and a remainder is dropped; no scans
    // gives 0 rather than a division by zero.
    s.slotsPerScan = raw.nscans > 0 ? raw.nslots / raw.nscans : 0;
    return s;
}

PageInput MakePageInput(const CBlinkvaleDoc& doc, const CParam& theParam, const MapData& maps,
                        const Image* instructionPicture) {
    PageInput in(doc.m_param, doc.m_paramSaved, doc.m_run, doc.m_raw, maps);
    in.userText = doc.m_userText;
    in.ipaddrText = doc.m_ipaddrText;
    in.fileName = doc.m_fileName;
    // Any nonzero document flag counts as true.
    in.acceptsMeasurement = doc.m_acceptsMeasurement != 0;
    in.noMeasurement = doc.m_noMeasurement != 0;
    in.banonym = theParam.banonym != 0;
    in.bcommnt = theParam.bcommnt != 0;
    in.imeassav = theParam.imeassav;
    // The overlay takes its colour set from the document's working set, not from the application's
    // set theParam.
    in.overlay = OverlayStyle::For(doc.m_param, doc.m_raw);
    in.instructionPicture = instructionPicture;
    return in;
}

}  // namespace bv
