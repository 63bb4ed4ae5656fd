#pragma once
// The fonts of the page: Liberation Mono for the fixed-pitch texts (metric-compatible with
// Courier New) and Liberation Sans for the rest, built into the program from Debian's
// fonts-liberation2 and loaded into the application's font database. The page therefore looks
// the same on every machine, whatever fonts it has or lacks. Should the built-in files fail to
// load, the system's fixed and general fonts stand in.

#include <QString>

namespace bv {

// The family to ask for; loads the built-in fonts on first use (needs a QGuiApplication).
QString PageFontFamily(bool fixedPitch);

}  // namespace bv
