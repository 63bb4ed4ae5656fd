#pragma once
// The text of the About box, by the language setting ilangge. Only the first language has a
// text; the second entry is empty.

#include <cstdint>
#include <string>

namespace bv::gui {

// Entry 1 is empty; any value outside the table (a hand-edited settings file) gets entry 0.
const std::string& AboutText(int32_t ilangge);

}  // namespace bv::gui
