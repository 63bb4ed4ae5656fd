#pragma once
// What the machine says about the screen a test is shown on, read without the window system:
// the kernel's DRM connectors and backlight class in sysfs, the desktop's night light and
// automatic brightness (GNOME through gsettings, KDE through kwinrc). Whatever cannot be read
// stays unknown; nothing here waits long or fails a test.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/DisplayRecord.h"

namespace bv {

struct DisplayProbe {
    // The stimulus screen in pixels: the connector in this mode is the screen's.
    int32_t screenWidth = 0, screenHeight = 0;
    // Where sysfs is mounted; empty: $BLINKVALE_SYSFS_ROOT, else "/sys".
    std::string sysfsRoot;
    // The desktop's configuration folder; empty: $XDG_CONFIG_HOME, else $HOME/.config.
    std::string configHome;
    // The gsettings program; empty: looked for in $PATH (not asked when not found).
    std::string gsettings;
    int gsettingsTimeoutMs = 700;
};

// The connector, its EDID identity and mode, the backlight, night light and automatic
// brightness. `takenAt`, `source` and the stimulus are left for the caller.
DisplayConditions ReadSystemDisplay(const DisplayProbe& probe);

// The first line a program prints on standard output, when it ends successfully within
// `timeoutMs`; nothing otherwise (it is then killed). Standard input and error are /dev/null.
std::optional<std::string> FirstOutputLine(const std::vector<std::string>& argv, int timeoutMs);

}  // namespace bv
