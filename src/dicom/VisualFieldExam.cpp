#include "VisualFieldExam.h"

#include <algorithm>
#include <cmath>

#include "analysis/BlindSpot.h"
#include "analysis/DelayModel.h"
#include "analysis/Dense.h"
#include "analysis/VisualAngle.h"
#include "document/Document.h"
#include "view/PageInput.h"

namespace bv::dicom {

double RelativeDecibels(float mapValue) {
    if (!(mapValue >= 0)) mapValue = 0;  // NaN and negatives: nothing seen
    // 10^−9.99 in single precision keeps log10 finite at 0, so "not seen" reads −99.9.
    const double c = static_cast<double>(1.023292978e-10f);
    const double tenths = std::trunc(100.0 * std::log10(static_cast<double>(std::min(mapValue, 1.0f)) + c) - 0.5);
    return tenths / 10.0;
}

std::optional<float> SensitivityAt(const CDense& d, double px, double py) {
    if (d.W() <= 0 || d.H() <= 0 || d.fsensmap.size() < static_cast<size_t>(d.W()) * d.H() ||
        d.corners.size() < static_cast<size_t>(d.W() + 1) * (d.H() + 1))
        return std::nullopt;
    double best = INFINITY;
    double sum = 0;
    int count = 0;
    for (int32_t i = 0; i < d.H(); ++i) {
        for (int32_t j = 0; j < d.W(); ++j) {
            double cx = 0, cy = 0;
            for (int k = 0; k < 4; ++k) {
                const MapPoint p = d.Corner(i + k / 2, j + k % 2);
                cx += p.x;
                cy += p.y;
            }
            // Four times the centre: integers stay exact, so equal distances compare equal.
            const double dx = cx - 4 * px, dy = cy - 4 * py;
            const double dist = dx * dx + dy * dy;
            const float v = d.Sensitivity(i, j);
            if (dist < best) {
                best = dist;
                sum = v;
                count = 1;
            } else if (dist == best) {
                sum += v;
                ++count;
            }
        }
    }
    return static_cast<float>(sum / count);
}

VisualFieldExam ExamOf(const CBlinkvaleDoc& doc) {
    const CRawdata& r = doc.m_raw;
    VisualFieldExam exam;
    const VisualAngle angle(r.rcscreen, doc.m_param.fscreen, doc.m_param.fdisthead);
    for (size_t f = 0; f < r.gridslot.size(); ++f) {
        const int32_t slot = r.gridslot[f];
        if (!IsUsedSlot(r, slot)) continue;
        const FlashRecord& flash = r.flashes[static_cast<size_t>(slot)];
        if (flash.fdurms < 0) continue;  // a prompt flash never sits in the grid's table
        TestPoint p;
        p.index = static_cast<int32_t>(f);
        p.slot = slot;
        const Degrees deg = angle.FromPixels(flash.ix, flash.iy);
        p.xDeg = deg.x;
        p.yDeg = deg.y;
        p.seen = flash.ihit > 0;
        if (p.seen) p.responseTimeMs = flash.drt * 1000.0;
        p.sensitivityDb = RelativeDecibels(SensitivityAt(doc.m_dense, flash.ix, flash.iy).value_or(0.0f));
        exam.points.push_back(p);
    }

    double last = 0;
    for (int32_t s = 0; s < UsedFlashCount(r); ++s) last = std::max(last, r.flashes[static_cast<size_t>(s)].dtflash);
    for (int32_t s = 0; s < UsedResponseCount(r); ++s)
        last = std::max(last, r.responses[static_cast<size_t>(s)].dtresp);
    // Catch presentations are shown (or, blanks, waited for) as the grid's flashes are: they count
    // for the time and, when something was drawn, as stimuli.
    int32_t catchStimuli = 0;
    for (const CatchEvent& e : r.catches.events) {
        last = std::max(last, e.onset + (e.answered ? e.rt : 0.0));
        catchStimuli += e.kind == CatchKind::Locate || e.kind == CatchKind::BlindSpot ||
                        e.kind == CatchKind::FalseNegative;
    }
    exam.durationSec = std::isfinite(last) ? last : 0;
    exam.fixationHorizontal = r.ffixhor;
    exam.fixationVertical = r.ffixver;
    exam.measuredUtc = r.tmeasured;
    exam.dynamicMode = doc.m_run.idynmode != 0;
    exam.flashDurationMs = exam.dynamicMode ? static_cast<float>(r.irampms) : static_cast<float>(doc.m_paramSaved.lfltime);

    exam.presentedFlashes = UsedFlashCount(r) + catchStimuli;
    float largest = 0;
    for (const TestPoint& p : exam.points) largest = std::max(largest, r.flashes[static_cast<size_t>(p.slot)].fsize);
    // A cross spans its relative size times the screen height, centred on the fixation point.
    const double spanPx = static_cast<double>(largest) * (r.rcscreen.bottom - r.rcscreen.top);
    const double cx = (r.rcscreen.left + r.rcscreen.right) / 2.0;
    const double spanDeg = 2 * angle.FromPixels(cx + spanPx / 2, (r.rcscreen.top + r.rcscreen.bottom) / 2.0).x;
    exam.stimulusAreaDeg2 = std::isfinite(spanDeg) ? spanDeg * spanDeg : 0;
    const OverlayStyle colours = OverlayStyle::For(doc.m_paramSaved, r);
    exam.flashColor = colours.flashColor;
    exam.backgroundColor = colours.backColor;

    const Degrees corner = angle.FromPixels(r.rcscreen.right, r.rcscreen.top);
    const Degrees origin = angle.FromPixels(r.rcscreen.left, r.rcscreen.bottom);
    exam.visualFieldWidthDeg = corner.x - origin.x;
    exam.visualFieldHeightDeg = corner.y - origin.y;

    exam.reliability = AssessReliability(r);
    // The check the page and the eye rule use; only a blind spot the run located counts as
    // localised, not a dip found among the grid's flashes.
    if (const BlindSpotCheck b = CheckBlindSpot(r, doc.m_paramSaved);
        b.found && b.source == BlindSpotCheck::Source::Mapped) {
        exam.blindSpotLocated = true;
        exam.blindSpotXDeg = b.centre.x;
        exam.blindSpotYDeg = b.centre.y;
        exam.blindSpotRight = b.rightEye;
    }
    return exam;
}

}  // namespace bv::dicom
