#pragma once
// Where "Blinkvale.ini" lives: BLINKVALE_CONFIG_DIR when set; else beside the program when a
// writable Blinkvale.ini is already there (a portable installation); else the XDG config
// folder, $XDG_CONFIG_HOME/Blinkvale (default ~/.config/Blinkvale).

#include <string>

namespace bv {

// The folder of the running executable, with a trailing '/', or empty when unknown.
std::string ProgramDirectory();

// True when BLINKVALE_CONFIG_DIR names the settings folder (a profile of its own, as tests use).
bool SettingsFolderFromEnvironment();

// The full path of the settings file for a program living in programDir.
std::string SettingsFilePath(const std::string& programDir);

// Creates the folder of a file path (and its parents) when missing; false when impossible.
bool EnsureParentDirectory(const std::string& filePath);

}  // namespace bv
