/*
 * Gathers what the kernel and the desktop report about the stimulus screen into one
 * DisplayConditions. ReadSystemDisplay picks the sysfs root and matches a connected DRM connector
 * by the screen's pixel size, reading its EDID. It then reads the backlight when no connector
 * matched or the matched one is built in, and finally asks gsettings and kwinrc about night light
 * and automatic brightness. Reads go through ReadSmall, Entries and FirstOutputLine, which give
 * nothing on failure, so a missing file or program leaves its field at its default. gsettings runs
 * under a deadline and is killed when it overruns.
 */
#include "platform/DisplaySystem.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Edid.h"

// Spawned programs get this process's environment.
extern char** environ;

namespace bv {
namespace {

namespace fs = std::filesystem;

// Sysfs attributes are small; a file that is not one is read no further than this.
constexpr std::streamsize kAttributeLimit = 64 * 1024;

// Reads at most kAttributeLimit bytes and cuts the buffer to what was read, so an empty file gives
// an empty string; a file that cannot be opened gives nothing.
std::optional<std::string> ReadSmall(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<size_t>(kAttributeLimit), '\0');
    in.read(bytes.data(), kAttributeLimit);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Keeps the text before the first line feed, or all of it when there is none, without trailing
// carriage returns and spaces.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// -1 stands for unreadable, empty, non-digit or longer than nine digits; nine digits stay below
// 2^31, so stol cannot overflow the int32_t. "255\n" gives 255.
int32_t ReadLevel(const fs::path& path) {
    const std::optional<std::string> text = ReadSmall(path);
    if (!text) return -1;
    const std::string line = FirstLine(*text);
    if (line.empty() || line.size() > 9 || !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    return static_cast<int32_t>(std::stol(line));
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset.
    return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

// Sorted, so which device is found first does not depend on directory order; an error ends the
// listing with what was read so far, and a missing folder gives an empty list.
std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

// A prefix match: "eDP-1" is built in, "HDMI-A-1" is not.
bool Internal(const std::string& connector) {
    for (const char* kind : {"eDP", "LVDS", "DSI"}) {
        if (connector.rfind(kind, 0) == 0) return true;
    }
    return false;
}

struct Connector {
    std::string name;
    fs::path dir;
};

// "card0-eDP-1" → "eDP-1": the kernel names connector folders card<N>-<connector>.
std::optional<std::string> ConnectorName(const std::string& folder) {
    if (folder.rfind("card", 0) != 0) return std::nullopt;
    const size_t dash = folder.find('-');
    // A folder with no dash, no digits after "card" (dash at 4), or nothing after the dash gives
    // nothing.
    if (dash == std::string::npos || dash == 4 || dash + 1 >= folder.size()) return std::nullopt;
    if (!std::all_of(folder.begin() + 4, folder.begin() + static_cast<long>(dash), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return folder.substr(dash + 1);
}

void ReadConnector(const fs::path& drm, const DisplayProbe& probe, DisplayConditions& d) {
    // For a 1920 by 1080 screen this is "1920x1080", compared with each whole line of the
    // connector's modes file.
    const std::string size = std::to_string(probe.screenWidth) + "x" + std::to_string(probe.screenHeight);
    std::vector<Connector> matching;
    for (const fs::path& dir : Entries(drm)) {
        const std::optional<std::string> name = ConnectorName(dir.filename().string());
        if (!name) continue;
        const std::optional<std::string> status = ReadSmall(dir / "status");
        if (!status || FirstLine(*status) != "connected") continue;
        // A connector with no enabled attribute is kept; only "disabled" excludes it.
        if (const std::optional<std::string> enabled = ReadSmall(dir / "enabled"); enabled && FirstLine(*enabled) == "disabled") {
            continue;
        }
        const std::optional<std::string> modes = ReadSmall(dir / "modes");
        if (!modes) continue;
        std::istringstream lines(*modes);
        bool has = false;
        // Stops at the first line that matches.
        for (std::string line; std::getline(lines, line) && !has;) has = FirstLine(line) == size;
        if (has) matching.push_back({*name, dir});
    }
    if (matching.size() > 1) {
        // Two screens of the same size: which one shows the test cannot be told from here.
        d.match = ConnectorMatch::Ambiguous;
        return;
    }
    // With no match, match, connector and size keep their defaults.
    if (matching.empty()) return;
    const Connector& c = matching.front();
    d.match = ConnectorMatch::Matched;
    d.connector = c.name;
    d.width = probe.screenWidth;
    d.height = probe.screenHeight;
    // The identity is set only when the EDID parses; a bad one leaves those fields as they were
    // while the connector still counts as matched.
    if (const std::optional<std::string> edid = ReadSmall(c.dir / "edid")) {
        if (const std::optional<EdidIdentity> id = ParseEdid(*edid)) {
            d.maker = id->maker;
            d.productCode = id->productCode;
            d.model = id->name;
            d.serialNumber = id->serialNumber;
            d.serial = id->serial;
        }
    }
}

// The kernel's backlight devices; with several, the kind user space prefers (firmware, then
// platform, then raw), and only when that kind has one device.
void ReadBacklight(const fs::path& root, DisplayConditions& d) {
    std::vector<fs::path> devices = Entries(root);
    if (devices.empty()) return;
    std::vector<fs::path> best;
    // Kinds are tried in order and the first kind with any device wins, even with several devices,
    // which then gives no backlight.
    for (const char* kind : {"firmware", "platform", "raw"}) {
        for (const fs::path& dev : devices) {
            const std::optional<std::string> type = ReadSmall(dev / "type");
            if (type && FirstLine(*type) == kind) best.push_back(dev);
        }
        if (!best.empty()) break;
    }
    // Devices without a known type are used only when there is exactly one device.
    if (best.empty() && devices.size() == 1) best = devices;
    if (best.size() != 1) return;
    const fs::path& dev = best.front();
    d.backlight = dev.filename().string();
    // Each level is -1 when its file cannot be read as a number.
    d.brightness = ReadLevel(dev / "brightness");
    d.maxBrightness = ReadLevel(dev / "max_brightness");
    d.actualBrightness = ReadLevel(dev / "actual_brightness");
}

// A light sensor the desktop could dim the screen by: an IIO device that measures illuminance.
bool HasLightSensor(const fs::path& iio) {
    for (const fs::path& dev : Entries(iio)) {
        for (const fs::path& attr : Entries(dev)) {
            // Any attribute starting with in_illuminance counts, on any device.
            if (attr.filename().string().rfind("in_illuminance", 0) == 0) return true;
        }
    }
    return false;
}

// The first executable candidate in $PATH order, or empty; empty entries are skipped, not taken as
// the current folder.
std::string FindInPath(const std::string& program) {
    std::istringstream dirs(EnvOr("PATH", ""));
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::optional<bool> GsettingsBool(const std::string& program, const char* schema, const char* key, int timeoutMs) {
    // Anything but exactly "true" or "false", including no output, gives nothing.
    const std::optional<std::string> line = FirstOutputLine({program, "get", schema, key}, timeoutMs);
    if (line == "true") return true;
    if (line == "false") return false;
    return std::nullopt;
}

// [NightColor] Active=true|false of KDE's kwinrc; nothing when the file or the key is absent.
std::optional<bool> KwinNightColor(const fs::path& kwinrc) {
    const std::optional<std::string> text = ReadSmall(kwinrc);
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    bool inSection = false;
    // Section headers switch inSection; only Active= inside [NightColor] counts, and a value other
    // than true or false is passed over.
    for (std::string line; std::getline(lines, line);) {
        line = FirstLine(line);
        if (!line.empty() && line.front() == '[') {
            inSection = line == "[NightColor]";
        } else if (inSection && line.rfind("Active=", 0) == 0) {
            const std::string v = line.substr(7);
            if (v == "true") return true;
            if (v == "false") return false;
        }
    }
    return std::nullopt;
}

void ReadDesktop(const DisplayProbe& probe, const fs::path& sysfs, DisplayConditions& d) {
    // A program given in the probe is used as it is, without a lookup.
    std::string gsettings = probe.gsettings.empty() ? FindInPath("gsettings") : probe.gsettings;
    if (!gsettings.empty()) {
        if (const std::optional<bool> on = GsettingsBool(gsettings, "org.gnome.settings-daemon.plugins.color",
                                                         "night-light-enabled", probe.gsettingsTimeoutMs)) {
            d.nightLight = *on ? Toggle::On : Toggle::Off;
            d.nightLightFrom = "gsettings night-light-enabled";
        }
        if (const std::optional<bool> on = GsettingsBool(gsettings, "org.gnome.settings-daemon.plugins.power",
                                                         "ambient-enabled", probe.gsettingsTimeoutMs)) {
            // GNOME enables it by default; it dims the screen only where there is a light sensor.
            const bool sensor = HasLightSensor(sysfs / "bus" / "iio" / "devices");
            // ambient-enabled true on a machine without a light sensor gives Off, with the source
            // saying why.
            d.autoBrightness = *on && sensor ? Toggle::On : Toggle::Off;
            d.autoBrightnessFrom = *on && !sensor ? "gsettings ambient-enabled, no light sensor" : "gsettings ambient-enabled";
        }
    }
    const std::string home = EnvOr("HOME", "");
    const fs::path config = !probe.configHome.empty() ? fs::path(probe.configHome)
                                                      : fs::path(EnvOr("XDG_CONFIG_HOME", home.empty() ? "" : home + "/.config"));
    // kwinrc is read only when night light is not already on; it wins when it says on or when
    // nothing was known, so two offs keep the gsettings source.
    if (!config.empty() && d.nightLight != Toggle::On) {
        if (const std::optional<bool> on = KwinNightColor(config / "kwinrc")) {
            if (*on || d.nightLight == Toggle::Unknown) {
                d.nightLight = *on ? Toggle::On : Toggle::Off;
                d.nightLightFrom = "kwinrc [NightColor] Active";
            }
        }
    }
}

}  // namespace

std::optional<std::string> FirstOutputLine(const std::vector<std::string>& argv, int timeoutMs) {
    if (argv.empty()) return std::nullopt;
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on its standard
    // output does not carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search $PATH, so argv[0] must be a path such as FindInPath returns.
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never see end of file
    // when the child closes its output.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto msLeft = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    };
    // Its output until it closes it, or until the deadline.
    for (bool open = true; open && msLeft() > 0;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(msLeft()));
        // EINTR retries; 0 means poll timed out, and the loop condition then ends the wait.
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[512];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        open = n > 0;
        // Output past 4096 bytes is still read but dropped, so the child does not stall on a full
        // pipe.
        if (open && out.size() < 4096) out.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    // Then its end, within what is left of the time.
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && msLeft() > 0) usleep(2000);
    if (ended == 0) {
        // The killed child is reaped so that no zombie remains; the blocking wait is retried on
        // EINTR.
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return std::nullopt;
    }
    // A nonzero exit or an end by signal gives nothing, even when the program printed a line.
    if (ended < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return FirstLine(out);
}

DisplayConditions ReadSystemDisplay(const DisplayProbe& probe) {
    DisplayConditions d;
    d.present = true;
    d.source = DisplaySource::System;
    // The probe's root, else $BLINKVALE_SYSFS_ROOT, else /sys.
    const fs::path sysfs = !probe.sysfsRoot.empty() ? fs::path(probe.sysfsRoot) : fs::path(EnvOr("BLINKVALE_SYSFS_ROOT", "/sys"));
    // Without both sizes positive no connector is looked for, and the backlight is then read.
    if (probe.screenWidth > 0 && probe.screenHeight > 0) ReadConnector(sysfs / "class" / "drm", probe, d);
    // A laptop's backlight does not light an external screen.
    if (d.match != ConnectorMatch::Matched || Internal(d.connector)) ReadBacklight(sysfs / "class" / "backlight", d);
    ReadDesktop(probe, sysfs, d);
    return d;
}

}  // namespace bv
