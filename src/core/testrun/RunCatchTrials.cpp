// RunController: the catch trials of a run, between its grid flashes (see CatchTrials.h).

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/Document.h"
#include "params/Param.h"
#include "testrun/RunController.h"

namespace bv {

double RunController::RecordSeconds(int64_t counter) const {
    const CRawdata& raw = doc_->m_raw;
    return raw.dqpcfreq > 0 ? static_cast<double>(counter - raw.qpcstart) / raw.dqpcfreq : 0.0;
}

void RunController::BeginCatchTrials(uint32_t seed) {
    CBlinkvaleDoc& doc = *doc_;
    CFlash& flash = doc.m_flash;
    const CParam& p = doc.m_param;
    CatchRunGeometry g;
    g.screen = doc.m_raw.rcscreen;
    g.fscreen = p.fscreen;
    g.fdisthead = p.fdisthead;
    g.width = flash.drawingArea().Width();
    g.height = flash.drawingArea().Height();
    g.flashSize = flash.flashSize;
    g.maxSize = doc.m_run.idynmode != 0 ? p.fdycrsmax : std::max(flash.flashSize, p.crsmax);
    g.lfltime = p.lfltime;
    g.dreactime = doc.m_raw.dreactime;
    // The spherical correction moves flashes off the plain angle the checks are placed by.
    CatchConfig config = CatchConfigOf(p);
    if (p.isphere == 2) config.on = false;
    flash.catchTrials.Begin(config, g, flash.total(), seed, doc.m_raw.catches);
}

bool RunController::CatchTick() {
    CBlinkvaleDoc& doc = *doc_;
    CFlash& flash = doc.m_flash;
    CatchTrials& catches = flash.catchTrials;
    if (!catches.active() || flash.seqpos() >= flash.total()) return false;
    const double now = RecordSeconds(platform_.clock.Now());
    const uint32_t separation = static_cast<uint32_t>(doc.m_run.iseptime);
    if (const std::optional<CatchPresentation> p = catches.Decide(doc.m_raw)) {
        const HoldOutcome held = flash.DrawCatchFlash(*p);
        if (held != HoldOutcome::NotDrawn) catches.Presented(*p, RecordSeconds(flash.lastShownCounter()));
        const uint32_t next = catches.Separation(separation);
        catches.AddExtraSeconds(next / 1000.0 + (p->size > 0 ? p->durationMs / 1000.0 : 0.0));
        ArmMain(next);
        return true;
    }
    const CatchPause pause = catches.TakePause(now);
    if (pause == CatchPause::None) return false;
    // A pause of the run's own, as ENTER makes it, with the reason on the screen.
    paused_ = 1;
    pausedSinceFlash_ = true;
    flash.ShowPause(true, CatchPauseText(pause));
    ArmMain(RandomSeparation(separation, catches.random()));
    return true;
}

bool RunController::CatchTakesPress(int64_t pressedAt) {
    CBlinkvaleDoc& doc = *doc_;
    CatchTrials& catches = doc.m_flash.catchTrials;
    if (!catches.active()) return false;
    const CRawdata& raw = doc.m_raw;
    const double t = RecordSeconds(pressedAt);
    // The grid flash this press would go to: the latest shown at least dreactime before it.
    double gridOnset = -std::numeric_limits<double>::infinity();
    const int64_t shown = std::min<int64_t>(raw.nflashes, static_cast<int64_t>(raw.flashes.size()));
    for (int64_t i = shown - 1; i >= 0; --i) {
        const double onset = raw.flashes[static_cast<size_t>(i)].dtflash;
        if (t - onset >= raw.dreactime) {
            gridOnset = onset;
            break;
        }
    }
    return catches.TakePress(t, gridOnset);
}

}  // namespace bv
