#pragma once
// The program's version text: shown in the About box and by `--version`, and stored as blnkvers
// in the settings and in every measurement saved, by the desktop program and the command-line
// tool alike. It is generated from the project's one version number (cmake/BlinkvaleVersion.h.in).

#include "BlinkvaleVersion.h"
