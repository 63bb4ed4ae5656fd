// RunController: the display conditions recorded at a run's start (see DisplayCheck.h).

#include <utility>

#include "document/Document.h"
#include "testrun/DisplayCheck.h"
#include "testrun/RunController.h"

namespace bv {

void RunController::RecordDisplay() {
    CBlinkvaleDoc& doc = *doc_;
    DisplayConditions d;
    if (platform_.readDisplay) {
        d = platform_.readDisplay(screen_);
    } else {
        d.source = DisplaySource::Simulated;
    }
    d.present = true;
    d.takenAt = platform_.wallSeconds();
    d.stimulus = StimulusOf(doc.m_param, doc.m_flash.flashSize, screen_);
    doc.m_raw.display = std::move(d);
}

}  // namespace bv
