#pragma once
// The stimulus screen's conditions at a test's start: what the kernel and the desktop say
// (platform/DisplaySystem.h), with the gaps filled from what only the window system knows (the
// refresh rate; the name, maker, model and serial Qt reports when sysfs gave none).

#include "analysis/DisplayRecord.h"
#include "analysis/RawData.h"

class QScreen;

namespace bv::gui {

DisplayConditions ReadScreenConditions(const QScreen* screen, const ScreenRect& rect);

}  // namespace bv::gui
