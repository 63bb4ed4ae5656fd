#pragma once
// The program's version text: shown in the About box and by `blinkvale-cli --version`, and
// stored as blnkvers in the settings and in every measurement saved, by the desktop program and
// the command-line tool alike.

namespace bv {

inline constexpr const char* kProgramVersionText = "Blinkvale II, Version 2.3.2";

}  // namespace bv
