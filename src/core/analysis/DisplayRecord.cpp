/*
 * Writes a measurement's display conditions into a version-1 "DISP" tagged block, reads them back,
 * and turns them into text. The encoder writes a fixed sequence of fields through ByteWriter,
 * passing every text through Bounded. The decoder reads the same sequence through ByteReader and
 * refuses any out-of-range value, an over-long text, a control character, a short block or
 * leftover bytes, each through Bad. The block carries no field names, so the field order of
 * EncodeDisplayConditions and DecodeDisplayConditions must stay identical.
 */
#include "analysis/DisplayRecord.h"

#include <cmath>
#include <cstdio>

#include "document/ByteArchive.h"
#include "document/TaggedBlocks.h"

namespace bv {
namespace {

// Every decoding failure ends here, so each message shares one prefix and callers handle a single
// exception type.
[[noreturn]] void Bad(const std::string& what) {
    throw FormatError("Unexpected file format.\nThe display block is damaged: " + what);
}

// Cut to the limit without splitting a UTF-8 sequence; control characters become spaces, so
// that a stored name can never break a line of text or JSON output.
std::string Bounded(const std::string& text) {
    std::string s = text.substr(0, std::min(text.size(), kDisplayTextLimit));
    // Only a cut text is trimmed: trailing continuation bytes (10xxxxxx) go first, then the lead
    // byte they belonged to. A character ending exactly at the limit is dropped too, because the
    // loop cannot tell it was whole. Example: a cut ending C3 loses the lone C3; one ending C3 A9
    // loses both bytes.
    if (s.size() < text.size()) {
        while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
        if (!s.empty() && (static_cast<unsigned char>(s.back()) & 0x80) != 0) s.pop_back();
    }
    // Replacing rather than removing keeps the length. Because the reader refuses control
    // characters, this keeps every written block readable.
    for (char& c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return s;
}

void Text(ByteWriter& out, const std::string& text) {
    const std::string s = Bounded(text);
    // Bounded keeps the length at most kDisplayTextLimit, so the 16-bit count cannot overflow.
    out.I16(static_cast<int16_t>(s.size()));
    out.Bytes(s.data(), s.size());
}

std::string Text(ByteReader& in, const char* what) {
    const int16_t n = in.I16();
    // The length is checked before the string is allocated, so a damaged count never makes a large
    // buffer.
    if (n < 0 || static_cast<size_t>(n) > kDisplayTextLimit) Bad(std::string(what) + " is " + std::to_string(n) + " bytes long.");
    std::string s(static_cast<size_t>(n), '\0');
    in.Bytes(s.data(), s.size());
    // Unlike Bounded, the reader refuses control characters instead of replacing them, since this
    // encoder never writes one.
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) Bad(std::string(what) + " holds a control character.");
    }
    return s;
}

Toggle ReadToggle(ByteReader& in, const char* what) {
    const int32_t v = in.I32();
    // Only the three Toggle values 0 … 2 are accepted.
    if (v < 0 || v > 2) Bad(std::string(what) + " state " + std::to_string(v) + ".");
    return static_cast<Toggle>(v);
}

int32_t Level(ByteReader& in) {
    const int32_t v = in.I32();
    // −1 stands for unknown, so any value from −1 upward passes; there is no upper bound.
    if (v < -1) Bad("a backlight level of " + std::to_string(v) + ".");
    return v;
}

float Size(ByteReader& in, const char* what) {
    const float v = in.F32();
    // The isfinite test is needed because NaN would pass the v < 0 comparison.
    if (!std::isfinite(v) || v < 0) Bad(std::string(what) + " is not a size.");
    return v;
}

std::string Rgb(uint32_t bgr) {
    char text[32];
    // Colours are stored as 0x00BBGGRR, so red is the low byte: 0x0000FF prints "255,0,0".
    std::snprintf(text, sizeof text, "%u,%u,%u", bgr & 0xFFu, (bgr >> 8) & 0xFFu, (bgr >> 16) & 0xFFu);
    return text;
}

}  // namespace

const char* ToggleName(Toggle t) {
    switch (t) {
        case Toggle::Off: return "off";
        case Toggle::On: return "on";
        case Toggle::Unknown: break;
    }
    return "unknown";
}

const char* ConnectorMatchName(ConnectorMatch m) {
    switch (m) {
        case ConnectorMatch::Matched: return "matched";
        case ConnectorMatch::Ambiguous: return "ambiguous";
        case ConnectorMatch::Unknown: break;
    }
    return "unknown";
}

double DisplayConditions::BacklightFraction() const {
    // Returns negative when either level is unknown or the maximum is 0, which also avoids
    // dividing by zero. A level above the maximum reads as 1: 150 of 100 gives 1.0.
    if (brightness < 0 || maxBrightness <= 0) return -1;
    return std::min(1.0, static_cast<double>(brightness) / maxBrightness);
}

std::string DisplayConditions::DisplayName() const {
    if (source == DisplaySource::Simulated) return "simulated";
    // Parts are joined with single spaces and empty ones are skipped. The word "serial" appears
    // only when a number or a text follows it.
    std::string name = maker;
    auto add = [&](const std::string& part) {
        if (part.empty()) return;
        if (!name.empty()) name += ' ';
        name += part;
    };
    add(model);
    if (productCode >= 0) add("(product " + std::to_string(productCode) + ")");
    if (serialNumber > 0 || !serial.empty()) {
        add("serial");
        if (serialNumber > 0) add(std::to_string(serialNumber));
        add(serial);
    }
    return name.empty() ? "unknown" : name;
}

std::string DisplayConditions::ColourText() const {
    // colourSet is stored as 0 … 3 but shown as 1 … 4.
    return "flash " + Rgb(stimulus.flashRgb) + " on " + Rgb(stimulus.backgroundRgb) + " (set " +
           std::to_string(stimulus.colourSet + 1) + ")";
}

TaggedBlock EncodeDisplayConditions(const DisplayConditions& d) {
    ByteWriter out;
    out.I64(d.takenAt);
    out.I32(static_cast<int32_t>(d.source));
    out.I32(static_cast<int32_t>(d.match));
    Text(out, d.connector);
    Text(out, d.maker);
    out.I32(d.productCode);
    Text(out, d.model);
    out.I64(d.serialNumber);
    Text(out, d.serial);
    out.I32(d.width);
    out.I32(d.height);
    out.F64(d.refreshHz);
    Text(out, d.backlight);
    out.I32(d.brightness);
    out.I32(d.maxBrightness);
    out.I32(d.actualBrightness);
    out.I32(static_cast<int32_t>(d.nightLight));
    Text(out, d.nightLightFrom);
    out.I32(static_cast<int32_t>(d.autoBrightness));
    Text(out, d.autoBrightnessFrom);
    const StimulusConditions& s = d.stimulus;
    // Values are normalised the way the decoder checks them: a colourSet out of range becomes 0,
    // the modes become 0 or 1, and colours are masked to 24 bits.
    out.I32(s.colourSet >= 0 && s.colourSet <= 3 ? s.colourSet : 0);
    out.U32(s.flashRgb & 0xFFFFFFu);
    out.U32(s.backgroundRgb & 0xFFFFFFu);
    out.I32(s.dynamicMode != 0 ? 1 : 0);
    out.I32(s.automaticMode != 0 ? 1 : 0);
    out.F32(s.flashSize);
    out.F32(s.crssdf);
    out.F32(s.crsmax);
    out.F32(s.fdycrsmax);
    out.F32(s.fscreen);
    out.F32(s.fdisthead);
    out.I32(s.screenWidth);
    out.I32(s.screenHeight);
    TaggedBlock block;
    block.tag = Tag(kDisplayBlockTag);
    block.version = kDisplayBlockVersion;
    block.bytes = std::move(out.Data());
    return block;
}

DisplayConditions DecodeDisplayConditions(const TaggedBlock& block) {
    DisplayConditions d;
    // Set before reading. A block that fails to decode throws, so present is true only on a
    // returned result.
    d.present = true;
    ByteReader in(block.bytes);
    try {
        d.takenAt = in.I64();
        const int32_t source = in.I32();
        // 0 is not a DisplaySource, so only 1 and 2 pass.
        if (source != 1 && source != 2) Bad("a source of " + std::to_string(source) + ".");
        d.source = static_cast<DisplaySource>(source);
        const int32_t match = in.I32();
        if (match < 0 || match > 2) Bad("a connector match of " + std::to_string(match) + ".");
        d.match = static_cast<ConnectorMatch>(match);
        d.connector = Text(in, "the connector");
        d.maker = Text(in, "the maker");
        d.productCode = in.I32();
        // −1 means unknown; the upper bound is the 16-bit range of an EDID product code.
        if (d.productCode < -1 || d.productCode > 0xFFFF) Bad("a product code of " + std::to_string(d.productCode) + ".");
        d.model = Text(in, "the model");
        d.serialNumber = in.I64();
        if (d.serialNumber < -1 || d.serialNumber > 0xFFFFFFFFLL) Bad("a serial number out of range.");
        d.serial = Text(in, "the serial");
        d.width = in.I32();
        d.height = in.I32();
        if (d.width < 0 || d.height < 0) Bad("a negative mode size.");
        d.refreshHz = in.F64();
        if (!std::isfinite(d.refreshHz) || d.refreshHz < 0) Bad("a refresh rate that is not a rate.");
        d.backlight = Text(in, "the backlight device");
        d.brightness = Level(in);
        d.maxBrightness = Level(in);
        d.actualBrightness = Level(in);
        d.nightLight = ReadToggle(in, "a night light");
        d.nightLightFrom = Text(in, "the night light's source");
        d.autoBrightness = ReadToggle(in, "an automatic brightness");
        d.autoBrightnessFrom = Text(in, "the automatic brightness's source");
        StimulusConditions& s = d.stimulus;
        s.colourSet = in.I32();
        if (s.colourSet < 0 || s.colourSet > 3) Bad("colour set " + std::to_string(s.colourSet) + ".");
        s.flashRgb = in.U32();
        s.backgroundRgb = in.U32();
        if (s.flashRgb > 0xFFFFFFu || s.backgroundRgb > 0xFFFFFFu) Bad("a colour beyond 24 bits.");
        s.dynamicMode = in.I32();
        s.automaticMode = in.I32();
        if (s.dynamicMode < 0 || s.dynamicMode > 1 || s.automaticMode < 0 || s.automaticMode > 1) Bad("an unknown flash mode.");
        s.flashSize = Size(in, "the flash size");
        s.crssdf = Size(in, "crssdf");
        s.crsmax = Size(in, "crsmax");
        s.fdycrsmax = Size(in, "fdycrsmax");
        s.fscreen = Size(in, "the screen size");
        s.fdisthead = Size(in, "the distance");
        s.screenWidth = in.I32();
        s.screenHeight = in.I32();
        if (s.screenWidth < 0 || s.screenHeight < 0) Bad("a negative screen size.");
        // A block longer than its fields is refused as well as a short one.
        if (in.Remaining() != 0) Bad(std::to_string(in.Remaining()) + " bytes after its last field.");
    } catch (const EndOfData&) {
        Bad("it ends early.");
    }
    return d;
}

}  // namespace bv
