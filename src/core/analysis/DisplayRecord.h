#pragma once
// The display a measurement was taken on, as far as the system told: which monitor (from its
// EDID), the mode it ran in, the backlight level, whether the desktop dimmed or tinted the screen
// by itself (automatic brightness, night light), and the stimulus colours and sizes the run used.
// An absolute reading of the flashes holds only between tests taken under the same conditions, so
// every new measurement carries them in the tagged block "DISP" after the raw record
// (document/TaggedBlocks.h); a file without it has conditions that are not `present`
// ("not recorded").

#include <cstdint>
#include <string>

namespace bv {

struct TaggedBlock;

// What the system said about a desktop setting.
enum class Toggle : int32_t { Unknown = 0, Off = 1, On = 2 };
const char* ToggleName(Toggle t);  // "unknown", "off", "on"

enum class DisplaySource : int32_t {
    System = 1,     // read from the machine the test ran on
    Simulated = 2,  // a simulated run: there was no screen
};

// How the stimulus screen was found among the kernel's connectors.
enum class ConnectorMatch : int32_t {
    Unknown = 0,    // no connector could be read, or none had the screen's mode
    Matched = 1,    // exactly one connected connector in the screen's mode
    Ambiguous = 2,  // several did: none was picked
};
const char* ConnectorMatchName(ConnectorMatch m);  // "unknown", "matched", "ambiguous"

// The run's stimulus as it was drawn: one colour set and the sizes (relative to the screen's
// height) and geometry the flashes were scaled by.
struct StimulusConditions {
    int32_t colourSet = 0;           // icolset, 0 … 3
    // As the settings store colours: 0x00BBGGRR (ucolflashN, ucolbackgN of the set).
    uint32_t flashRgb = 0xFFFFFF;
    uint32_t backgroundRgb = 0;
    int32_t dynamicMode = 0;         // idynmode
    int32_t automaticMode = 0;       // iautomode
    float flashSize = 0;             // the static flash size the run used (after a calibration)
    float crssdf = 0, crsmax = 0, fdycrsmax = 0;
    float fscreen = 0;               // screen diagonal, as calibrated
    float fdisthead = 0;             // eye's distance, same unit
    int32_t screenWidth = 0, screenHeight = 0;  // the stimulus screen in pixels
    bool operator==(const StimulusConditions&) const = default;
};

struct DisplayConditions {
    bool present = false;  // false: a file made before these were recorded
    int64_t takenAt = 0;   // seconds since 1970-01-01 00:00 UTC
    DisplaySource source = DisplaySource::System;

    ConnectorMatch match = ConnectorMatch::Unknown;
    std::string connector;   // "eDP-1", "HDMI-A-1"; what the display system calls the screen
    std::string maker;       // EDID PNP id, "DEL"; or the display system's manufacturer
    int32_t productCode = -1;  // EDID product code 0 … 65535; −1 unknown
    std::string model;       // EDID monitor name (descriptor 0xFC) or the display system's model
    int64_t serialNumber = -1;  // EDID serial number 0 … 2³²−1; −1 unknown
    std::string serial;      // EDID serial text (descriptor 0xFF)
    int32_t width = 0, height = 0;  // mode in pixels; 0 unknown
    double refreshHz = 0;           // 0 unknown

    std::string backlight;          // the kernel's backlight device, "intel_backlight"; empty: none read
    int32_t brightness = -1, maxBrightness = -1, actualBrightness = -1;  // −1 unknown

    Toggle nightLight = Toggle::Unknown;
    std::string nightLightFrom;     // where it was read: "gsettings", "kwinrc"
    Toggle autoBrightness = Toggle::Unknown;
    std::string autoBrightnessFrom;

    StimulusConditions stimulus;
    bool operator==(const DisplayConditions&) const = default;

    // Backlight level 0 … 1 when both values are known, else a negative number.
    double BacklightFraction() const;
    // "DEL U2720Q (product 41200) serial 12345 ABC" or "simulated" or "unknown".
    std::string DisplayName() const;
    // The stimulus colours as "flash 255,255,255 on 0,0,0 (set 1)".
    std::string ColourText() const;
};

inline constexpr char kDisplayBlockTag[5] = "DISP";
inline constexpr uint16_t kDisplayBlockVersion = 1;
// Every text of the block is at most this long; the reader refuses a longer one.
inline constexpr size_t kDisplayTextLimit = 255;

// Texts longer than kDisplayTextLimit are cut (at a character boundary of UTF-8 text).
TaggedBlock EncodeDisplayConditions(const DisplayConditions& conditions);
// Throws FormatError, naming what is wrong, for a block that cannot be valid.
DisplayConditions DecodeDisplayConditions(const TaggedBlock& block);

}  // namespace bv
