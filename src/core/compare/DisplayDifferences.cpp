/*
 * Each measurement's display and stimulus conditions are checked against those of the previous
 * recorded measurement, and the results are put into plain-text lines. CompareConditions marks
 * which entries are recorded and runs a Pair on each neighbouring recorded pair, so a test without
 * conditions is skipped without breaking the chain. Pair appends rows to the report's differences
 * and names to its unknown list. Lines turns that report into text. DisplayLines describes one
 * measurement alone, using the same formatting helpers.
 */
#include "compare/DisplayDifferences.h"

#include <cmath>
#include <cstdio>

namespace bv {
namespace {

constexpr const char* kUnknownBias = "the direction of the bias is unknown.";

// Takes one double; the output is cut at 63 characters.
std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A simulated source counts as known by itself. Otherwise any one of maker, productCode (negative
// means not read) or model is enough; serial numbers are not needed here.
bool KnownIdentity(const DisplayConditions& d) {
    return d.source == DisplaySource::Simulated || !d.maker.empty() || d.productCode >= 0 || !d.model.empty();
}

// All six fields must match, including both serial fields, so two units of one model with
// different serials count as different displays.
bool SameIdentity(const DisplayConditions& a, const DisplayConditions& b) {
    return a.source == b.source && a.maker == b.maker && a.productCode == b.productCode && a.model == b.model &&
           a.serialNumber == b.serialNumber && a.serial == b.serial;
}

// A fraction of 0.5 gives "50 %". %.0f rounds, so 0.994 gives "99 %".
std::string Percent(double fraction) { return Format("%.0f %%", 100.0 * fraction); }

// The screen's height as an angle at the eye: a flash's size is a share of the screen's height,
// so this is what turns it into the size the eye sees.
double ScreenAngle(const StimulusConditions& s) {
    // Any missing or non-positive calibration value gives 0, and Stimulus then skips the geometry
    // comparison.
    if (s.fscreen <= 0 || s.fdisthead <= 0 || s.screenWidth <= 0 || s.screenHeight <= 0) return 0;
    const double w = s.screenWidth, h = s.screenHeight;
    // fscreen is taken as the diagonal, and the height is the diagonal's share h / √(w²+h²). For
    // 1920 x 1080 pixels and fscreen 60, that is 60 × 1080 / 2203 ≈ 29.4.
    const double heightUnits = s.fscreen * h / std::sqrt(w * w + h * h);
    // The full angle in radians, with fscreen and fdisthead in the same unit. At a distance of 50,
    // 2·atan(29.4 / 2 / 50) ≈ 0.572.
    return 2.0 * std::atan(heightUnits / 2.0 / s.fdisthead);
}

// Only an exact 0xFFFFFF flash on a background of 0 qualifies; any other pair makes the
// night-light bias unknown.
bool WhiteOnBlack(const StimulusConditions& s) { return s.flashRgb == 0xFFFFFFu && s.backgroundRgb == 0; }

// Automatic mode wins over dynamic mode, and static is shown only when both are zero.
std::string Sizes(const StimulusConditions& s) {
    char text[160];
    std::snprintf(text, sizeof text, "%s, flash %.4g, crssdf %.4g, crsmax %.4g, fdycrsmax %.4g",
                  s.automaticMode != 0 ? "automatic" : s.dynamicMode != 0 ? "dynamic" : "static",
                  static_cast<double>(s.flashSize), static_cast<double>(s.crssdf), static_cast<double>(s.crsmax),
                  static_cast<double>(s.fdycrsmax));
    return text;
}

std::string Geometry(const StimulusConditions& s) {
    char text[160];
    std::snprintf(text, sizeof text, "screen %.4g at distance %.4g, %d x %d pixels", static_cast<double>(s.fscreen),
                  static_cast<double>(s.fdisthead), s.screenWidth, s.screenHeight);
    return text;
}

// Holds references to the report and to both conditions, so it must not outlive them. later_ reads
// labels[j], which CompareConditions has already sized to the series.
class Pair {
public:
    Pair(ConditionReport& report, size_t i, size_t j, const DisplayConditions& a, const DisplayConditions& b)
        : r_(report), i_(i), j_(j), a_(a), b_(b), later_(report.labels[j]) {}

    // This order is the order of the rows in differences and of the names in unknown, which Lines
    // prints unchanged.
    void Run() {
        Identity();
        Mode();
        Backlight();
        NightLight();
        AutoBrightness();
        Stimulus();
    }

private:
    // Every row is tagged with this pair's indices: i_ is the earlier test and j_ the later one.
    void Add(std::string what, std::string a, std::string b, std::string bias) {
        r_.differences.push_back({i_, j_, std::move(what), std::move(a), std::move(b), std::move(bias)});
    }
    // The same missing fact can turn up in several pairs, so each name is kept once, in the order
    // it was first met.
    void Unknown(const std::string& what) {
        for (const std::string& u : r_.unknown)
            if (u == what) return;
        r_.unknown.push_back(what);
    }
    // Callers pass true when the later test's flashes were weaker (a dimmer screen, night light
    // on, or a smaller angle).
    std::string Reads(bool lower) const {
        return later_ + "'s total deviation reads " + (lower ? "lower (worse)" : "higher (better)") + " than the eye.";
    }

    void Identity() {
        // If either side's identity is unknown, the pair is listed as unknown and no Display row
        // is added.
        if (!KnownIdentity(a_) || !KnownIdentity(b_)) return Unknown("display identity");
        if (!SameIdentity(a_, b_)) Add("Display", a_.DisplayName(), b_.DisplayName(), "a different display: " + std::string(kUnknownBias));
    }
    void Mode() {
        // Skipped only when both are simulated; a simulated test next to a real one is still
        // compared.
        if (a_.source == DisplaySource::Simulated && b_.source == DisplaySource::Simulated) return;
        // A width of 0 means not read. Heights are compared only when both widths are known.
        if (a_.width > 0 && b_.width > 0 && (a_.width != b_.width || a_.height != b_.height)) {
            Add("Screen mode", std::to_string(a_.width) + " x " + std::to_string(a_.height),
                std::to_string(b_.width) + " x " + std::to_string(b_.height),
                "the flashes were drawn with other pixels: " + std::string(kUnknownBias));
        }
        // Rates within 0.5 Hz count as the same: 59.94 against 60.00 adds no row, while 50 against
        // 60 adds one.
        if (a_.refreshHz > 0 && b_.refreshHz > 0 && std::fabs(a_.refreshHz - b_.refreshHz) > 0.5) {
            Add("Refresh rate", Format("%.1f Hz", a_.refreshHz), Format("%.1f Hz", b_.refreshHz),
                "flashes last whole frames, so their durations differ: " + std::string(kUnknownBias));
        }
    }
    void Backlight() {
        if (a_.source == DisplaySource::Simulated && b_.source == DisplaySource::Simulated) return;
        // A negative fraction means the level was not read.
        const double fa = a_.BacklightFraction(), fb = b_.BacklightFraction();
        if (fa < 0 || fb < 0) return Unknown("backlight");
        // Half a step of a 1-% slider: below it the levels are the same setting.
        if (std::fabs(fa - fb) < 0.005) return;
        // With fa 0.80 and fb 0.60 the later screen was dimmer, so the text says its deviation
        // reads lower (worse).
        const bool dimmer = fb < fa;
        Add("Backlight", Percent(fa), Percent(fb),
            later_ + "'s screen was " + (dimmer ? "dimmer: " : "brighter: ") + Reads(dimmer));
    }
    void NightLight() {
        if (a_.source == DisplaySource::Simulated && b_.source == DisplaySource::Simulated) return;
        if (a_.nightLight == Toggle::Unknown || b_.nightLight == Toggle::Unknown) return Unknown("night light");
        if (a_.nightLight == b_.nightLight) return;
        // If the later test had night light on, its flashes were dimmer, so it reads lower. If
        // night light was on only in the earlier test, the later test reads higher.
        const bool laterOn = b_.nightLight == Toggle::On;
        std::string bias = "colours shifted, flash contrast differs: ";
        // Night light takes blue out of white: white flashes on black are dimmer with it.
        if (WhiteOnBlack(a_.stimulus) && WhiteOnBlack(b_.stimulus)) {
            bias += Reads(laterOn);
        } else {
            bias += kUnknownBias;
        }
        Add("Night light", ToggleName(a_.nightLight), ToggleName(b_.nightLight), bias);
    }
    void AutoBrightness() {
        if (a_.source == DisplaySource::Simulated && b_.source == DisplaySource::Simulated) return;
        if (a_.autoBrightness == Toggle::Unknown || b_.autoBrightness == Toggle::Unknown) return Unknown("automatic brightness");
        // A row is added whenever either side is On, even when both are On, because the brightness
        // may have changed during either test.
        if (a_.autoBrightness == Toggle::Off && b_.autoBrightness == Toggle::Off) return;
        Add("Automatic brightness", ToggleName(a_.autoBrightness), ToggleName(b_.autoBrightness),
            "the screen may have changed its brightness during a test: " + std::string(kUnknownBias));
    }
    // Unlike the checks before it, this runs for simulated displays too.
    void Stimulus() {
        const StimulusConditions& sa = a_.stimulus;
        const StimulusConditions& sb = b_.stimulus;
        if (sa.colourSet != sb.colourSet || sa.flashRgb != sb.flashRgb || sa.backgroundRgb != sb.backgroundRgb) {
            Add("Stimulus colours", a_.ColourText(), b_.ColourText(), "the scale differs: " + std::string(kUnknownBias));
        }
        // The values are compared exactly, so any change in mode or in a size parameter adds a
        // row.
        if (sa.dynamicMode != sb.dynamicMode || sa.automaticMode != sb.automaticMode || sa.flashSize != sb.flashSize ||
            sa.crssdf != sb.crssdf || sa.crsmax != sb.crsmax || sa.fdycrsmax != sb.fdycrsmax) {
            Add("Flash sizes", Sizes(sa), Sizes(sb), "the scale differs: " + std::string(kUnknownBias));
        }
        const double angleA = ScreenAngle(sa), angleB = ScreenAngle(sb);
        // A difference of more than 1 % counts. Angles 0.572 and 0.560 give a ratio of 0.979, a
        // 2.1 % drop, so a "smaller" row is added. A zero angle on either side skips the check.
        if (angleA > 0 && angleB > 0 && std::fabs(angleB / angleA - 1.0) > 0.01) {
            const bool smaller = angleB < angleA;
            Add("Screen size and distance", Geometry(sa), Geometry(sb),
                later_ + "'s flashes looked " + (smaller ? "smaller" : "larger") + " to the eye: " + Reads(smaller));
        }
    }

    ConditionReport& r_;
    size_t i_, j_;
    const DisplayConditions& a_;
    const DisplayConditions& b_;
    std::string later_;
};

// An empty backlight name gives "not read". Negative levels print as "?", and the percentage
// appears only when the fraction is known.
std::string Level(const DisplayConditions& d) {
    std::string line = "Backlight: ";
    if (d.backlight.empty()) return line + "not read";
    line += d.backlight + " ";
    line += d.brightness >= 0 ? std::to_string(d.brightness) : std::string("?");
    line += " of ";
    line += d.maxBrightness >= 0 ? std::to_string(d.maxBrightness) : std::string("?");
    if (d.BacklightFraction() >= 0) line += " (" + Percent(d.BacklightFraction()) + ")";
    return line;
}

// `from` is added in parentheses only when it is not empty.
std::string Desktop(const char* name, Toggle t, const std::string& from) {
    std::string line = std::string(name) + ": " + ToggleName(t);
    if (!from.empty()) line += " (" + from + ")";
    return line;
}

}  // namespace

// Tests are paired only with the nearest earlier recorded test, never every one with every other.
ConditionReport CompareConditions(const std::vector<const DisplayConditions*>& series,
                                  const std::vector<std::string>& labels) {
    ConditionReport r;
    r.labels = labels;
    // Extra labels are dropped and missing ones are added empty, then filled below with 1-based
    // "test N".
    r.labels.resize(series.size());
    for (size_t i = 0; i < r.labels.size(); ++i)
        if (r.labels[i].empty()) r.labels[i] = "test " + std::to_string(i + 1);
    bool all = true;
    for (const DisplayConditions* d : series) {
        // A null pointer counts as not recorded.
        r.recorded.push_back(d != nullptr && d->present);
        all = all && r.recorded.back();
    }
    // series.size() means no recorded test has been seen yet, so the first recorded test only
    // becomes `previous`.
    size_t previous = series.size();
    for (size_t j = 0; j < series.size(); ++j) {
        if (!r.recorded[j]) continue;
        // With recorded flags [yes, no, yes], tests 0 and 2 are compared.
        if (previous < series.size()) Pair(r, previous, j, *series[previous], *series[j]).Run();
        previous = j;
    }
    // Needs every test recorded, at least two tests and no difference; unknown facts do not clear
    // it.
    r.same = all && series.size() > 1 && r.differences.empty();
    return r;
}

std::vector<std::string> ConditionReport::Lines() const {
    std::vector<std::string> lines;
    size_t count = 0;
    // Counts the recorded tests and lists each one that is not recorded.
    for (size_t i = 0; i < recorded.size(); ++i) {
        if (recorded[i]) {
            ++count;
            continue;
        }
        lines.push_back("Display conditions not recorded for " + labels[i] + " (made by an earlier version)");
    }
    for (const ConditionDifference& d : differences) {
        lines.push_back(d.what + " differs: " + labels[d.earlier] + " " + d.a + ", " + labels[d.later] + " " + d.b +
                        "; " + d.bias);
    }
    // With fewer than two recorded tests nothing was compared, so neither this line nor the
    // unknown line is printed.
    if (count >= 2 && differences.empty()) lines.push_back("Display conditions: no difference among those recorded");
    if (count >= 2 && !unknown.empty()) {
        std::string line = "Not known for every test, so not compared: ";
        for (size_t k = 0; k < unknown.size(); ++k) line += (k ? ", " : "") + unknown[k];
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> DisplayLines(const DisplayConditions& d) {
    // A measurement without conditions gives this single line and nothing else.
    if (!d.present) return {"Display conditions not recorded (made by an earlier version)"};
    std::vector<std::string> lines;
    lines.push_back("Display: " + d.DisplayName());
    // Connector, mode, backlight and desktop settings are shown only for a System source; other
    // sources get just the name and the stimulus.
    if (d.source == DisplaySource::System) {
        std::string connector = "Connector: " + (d.connector.empty() ? std::string("not known") : d.connector);
        // A name without a match is the window system's, not a kernel connector's.
        connector += d.match == ConnectorMatch::Unknown && !d.connector.empty()
                         ? std::string(" (named by the window system)")
                         : std::string(" (") + ConnectorMatchName(d.match) + ")";
        lines.push_back(connector);
        std::string mode = "Mode: ";
        mode += d.width > 0 ? std::to_string(d.width) + " x " + std::to_string(d.height) : std::string("not known");
        if (d.refreshHz > 0) mode += Format(" @ %.2f Hz", d.refreshHz);
        lines.push_back(mode);
        lines.push_back(Level(d));
        lines.push_back(Desktop("Night light", d.nightLight, d.nightLightFrom));
        lines.push_back(Desktop("Automatic brightness", d.autoBrightness, d.autoBrightnessFrom));
    }
    lines.push_back("Stimulus: " + d.ColourText() + "; " + Sizes(d.stimulus) + "; " + Geometry(d.stimulus));
    return lines;
}

}  // namespace bv
