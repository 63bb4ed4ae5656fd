#include "testrun/RunSettingsCheck.h"

#include <string>

namespace bv {

Status CheckRunSettings(const CParam& p) {
    if (p.ncrcol < 2) {
        return Status::Fail("the focus ring needs at least 2 colours (ncrcol is " + std::to_string(p.ncrcol) + ").");
    }
    if (p.icolset < 0 || p.icolset > 3) {
        return Status::Fail("there is no flash colour set " + std::to_string(p.icolset + 1) +
                            " (icolset takes 0 to 3).");
    }
    if (p.idynmode != 0 && p.lfldytime < 2 * p.idynupd) {
        return Status::Fail("the ramp time (lfldytime " + std::to_string(p.lfldytime) +
                            " ms) must cover at least two ramp updates (idynupd " + std::to_string(p.idynupd) +
                            " ms).");
    }
    if (p.idynmode != 0 && !(p.fdynjump >= 0.0f && p.fdynjump <= 1.0f)) {
        return Status::Fail("the share of prompt flashes (fdynjump) must lie between 0 and 1.");
    }
    return Status::Ok();
}

}  // namespace bv
