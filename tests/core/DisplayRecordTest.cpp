// The display conditions of a measurement: the "DISP" block both ways, EDID parsing, the reading
// of a made-up sysfs tree and desktop, the warning before a test, and the differences compare and
// trend report.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ScratchDir.h"
#include "analysis/DisplayRecord.h"
#include "compare/DisplayDifferences.h"
#include "document/ByteArchive.h"
#include "document/RecordBlocks.h"
#include "document/TaggedBlocks.h"
#include "params/Param.h"
#include "platform/DisplaySystem.h"
#include "platform/Edid.h"
#include "testrun/DisplayCheck.h"

namespace bv {
namespace {

using testing_support::ScratchDir;

// Fills nearly every field with a value that is not a default, so the round trip, the info lines
// and each difference case below can each show its own field. Colour set 1 is printed as "set 2",
// and 0x00FFFF is printed as 255,255,0, so the lines print the low byte first.
DisplayConditions SampleDisplay() {
    DisplayConditions d;
    d.present = true;
    d.takenAt = 1767225600;
    d.source = DisplaySource::System;
    d.match = ConnectorMatch::Matched;
    d.connector = "eDP-1";
    d.maker = "DEL";
    d.productCode = 41200;
    d.model = "DELL U2720Q";
    d.serialNumber = 4294967295LL;
    d.serial = "CN0ABC";
    d.width = 1920;
    d.height = 1080;
    d.refreshHz = 59.94;
    d.backlight = "intel_backlight";
    d.brightness = 400;
    d.maxBrightness = 1000;
    d.actualBrightness = 398;
    d.nightLight = Toggle::Off;
    d.nightLightFrom = "gsettings night-light-enabled";
    d.autoBrightness = Toggle::Off;
    d.autoBrightnessFrom = "gsettings ambient-enabled, no light sensor";
    d.stimulus = {1, 0x00FFFF, 0xFF0000, 1, 0, 0.012f, 0.01f, 0.1f, 0.2f, 60.0f, 50.0f, 1920, 1080};
    return d;
}

// Serialises the given blocks alone, with no other record data, into the bytes a file would hold.
std::string Written(const std::vector<TaggedBlock>& blocks) {
    ByteWriter w;
    WriteTaggedBlocks(w, blocks);
    return w.Data();
}

// Parses bytes through the same block reader a file load uses, so the tests see what loading would
// yield.
CRawdata ReadBack(const std::string& bytes) {
    ByteReader in(bytes);
    CRawdata raw;
    ReadRecordBlocks(in, raw);
    return raw;
}

TEST(DisplayBlock, RoundTripBesideTheOtherBlocks) {
    CRawdata raw;
    raw.display = SampleDisplay();
    // The explicit length 7 keeps the leading NUL byte; without it the string constructor would
    // stop at the first NUL and the block would be empty.
    TaggedBlock later{Tag("FRMS"), 3, std::string("\x00\x09later", 7)};
    raw.otherBlocks = {later};
    ByteWriter w;
    WriteRecordBlocks(w, raw);
    const CRawdata back = ReadBack(w.Data());
    // The display block must come back field for field, and the block of the other tag must come
    // back beside it, in the same order.
    EXPECT_EQ(back.display, raw.display);
    ASSERT_EQ(back.otherBlocks.size(), 1u);
    EXPECT_EQ(back.otherBlocks[0], later);

    // Texts beyond the bound are cut on a character boundary; control characters cannot get in.
    DisplayConditions d = SampleDisplay();
    // The model is one byte short of the limit plus two two-byte UTF-8 characters. The first é
    // would end one byte past the limit, so both are dropped whole rather than split
    // mid-character.
    d.model = std::string(kDisplayTextLimit - 1, 'x') + "\u00E9\u00E9";
    // The newline is replaced by a space, as the expected "a b" shows, rather than rejected.
    d.serial = "a\nb";
    const DisplayConditions cut = DecodeDisplayConditions(EncodeDisplayConditions(d));
    EXPECT_EQ(cut.model, std::string(kDisplayTextLimit - 1, 'x'));
    EXPECT_EQ(cut.serial, "a b");
}

TEST(DisplayBlock, InfoLinesOfARecordedDisplay) {
    const std::vector<std::string> lines = DisplayLines(SampleDisplay());
    const std::vector<std::string> expected = {
        "Display: DEL DELL U2720Q (product 41200) serial 4294967295 CN0ABC",
        "Connector: eDP-1 (matched)",
        "Mode: 1920 x 1080 @ 59.94 Hz",
        "Backlight: intel_backlight 400 of 1000 (40 %)",
        "Night light: off (gsettings night-light-enabled)",
        "Automatic brightness: off (gsettings ambient-enabled, no light sensor)",
        "Stimulus: flash 255,255,0 on 0,0,255 (set 2); dynamic, flash 0.012, crssdf 0.01, crsmax 0.1, fdycrsmax 0.2; "
        "screen 60 at distance 50, 1920 x 1080 pixels"};
    EXPECT_EQ(lines, expected);
}

TEST(DisplayBlock, FilesOfEarlierVersionsHaveNoneRecorded) {
    // No blocks at all (every 103 file), and only the catch trials (the version before this one).
    CRawdata earlier;
    earlier.catches.present = true;
    // Two old shapes: 256 zero bytes that hold no tagged block at all, and a record with only the
    // catch-trial block. Both must leave display.present false.
    for (const std::string& bytes : {std::string(256, '\0'), Written(RecordBlocks(earlier))}) {
        const CRawdata raw = ReadBack(bytes);
        EXPECT_FALSE(raw.display.present);
        EXPECT_EQ(DisplayLines(raw.display),
                  std::vector<std::string>{"Display conditions not recorded (made by an earlier version)"});
    }
}

// A block one version ahead with extra trailing bytes is not decoded. It is carried in otherBlocks
// instead.
TEST(DisplayBlock, LaterVersionIsKeptByteForByte) {
    TaggedBlock future = EncodeDisplayConditions(SampleDisplay());
    future.version = kDisplayBlockVersion + 1;
    future.bytes += "a field of the future";
    const std::string bytes = Written({future});
    const CRawdata raw = ReadBack(bytes);
    EXPECT_FALSE(raw.display.present);
    ASSERT_EQ(raw.otherBlocks.size(), 1u);
    // Writing the record again must reproduce the input bytes exactly, so data from a later
    // version survives a load and save.
    EXPECT_EQ(Written(RecordBlocks(raw)), bytes);
}

TEST(DisplayBlock, DamagedBlocksAreRefusedWithTheirReason) {
    // Each case below damages one spot of a valid encoding, so any refusal can only come from that
    // spot.
    const std::string good = EncodeDisplayConditions(SampleDisplay()).bytes;
    // Offsets from docs/file-format.md: source at 8, match at 12, the connector's length at 16.
    const size_t connector = 16, maker = connector + 2 + 5, product = maker + 2 + 3;
    // Overwrites bytes in place from the given offset, keeping the block's length, so only the
    // field's content changes.
    auto with = [&](size_t at, std::string part) {
        std::string s = good;
        s.replace(at, part.size(), part);
        return s;
    };
    // Copies the int's four bytes as they lie in memory.
    auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The stimulus is the last 13 four-byte fields, one per value in SampleDisplay's stimulus.
    // Offset +4 is the flash colour, +12 the flash mode, +20 the flash size and +44 the screen
    // width.
    const size_t stimulus = good.size() - 13 * 4;
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() - 1), "ends early"},
        {"trailing bytes", good + "x", "after its last field"},
        {"unknown source", with(8, i32(3)), "source"},
        {"unknown match", with(12, i32(-1)), "connector match"},
        {"text too long", with(connector, std::string("\x00\x01", 2)), "256 bytes long"},
        {"negative text length", with(connector, std::string("\x00\x80", 2)), "bytes long"},
        {"control character", with(connector + 2, "\x07"), "control character"},
        {"product code", with(product, i32(70000)), "product code"},
        {"colour set", with(stimulus, i32(4)), "colour set"},
        {"colour", with(stimulus + 4, i32(0x1000000)), "24 bits"},
        {"flash mode", with(stimulus + 12, i32(2)), "flash mode"},
        {"size not a number", with(stimulus + 20, std::string("\x00\x00\xC0\x7F", 4)), "flash size"},
        {"negative screen", with(stimulus + 44, i32(-5)), "negative screen"},
    };
    // Each damaged block must throw FormatError with the common "display block is damaged" text
    // plus its own reason. A block that decodes without throwing is reported as a failure.
    for (const Case& c : cases) {
        TaggedBlock b{Tag(kDisplayBlockTag), kDisplayBlockVersion, c.bytes};
        try {
            DecodeDisplayConditions(b);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FormatError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("The display block is damaged"), std::string::npos) << c.name;
            EXPECT_NE(what.find(c.expected), std::string::npos) << c.name << ": " << what;
        }
    }
    // Whole toggles and levels too.
    DisplayConditions d = SampleDisplay();
    // A brightness of −2 or a Toggle cast from 3 must make the encode-then-decode path throw.
    d.brightness = -2;
    EXPECT_THROW(DecodeDisplayConditions(EncodeDisplayConditions(d)), FormatError);
    d = SampleDisplay();
    d.nightLight = static_cast<Toggle>(3);
    EXPECT_THROW(DecodeDisplayConditions(EncodeDisplayConditions(d)), FormatError);
}

// The checksum byte that makes the 128 bytes add up to 0 mod 256.
std::string Summed(std::string e) {
    // Adds the first 127 bytes and sets the last one so the total is 0 mod 256. For example, a sum
    // of 266 (10 mod 256) gives 246. The outer % 256 turns a sum that is already 0 mod 256 into 0
    // rather than 256.
    unsigned sum = 0;
    for (size_t i = 0; i < 127; ++i) sum += static_cast<unsigned char>(e[i]);
    e[127] = static_cast<char>((256 - sum % 256) % 256);
    return e;
}

// A base EDID block with the header, maker "DEL", product 0xA0F0, serial 0x01020304, the given
// descriptors at 54 and 72, and a right checksum.
std::string MakeEdid(const std::string& nameDescriptor, const std::string& serialDescriptor) {
    std::string e(128, '\0');
    // The fixed 8-byte EDID header that ParseEdid checks first.
    const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 8; ++i) e[static_cast<size_t>(i)] = static_cast<char>(header[i]);
    // Three letters of 5 bits each, with A as 1: D = 4, E = 5, L = 12. They are stored high byte
    // first at bytes 8 and 9.
    const int pnp = (4 << 10) | (5 << 5) | 12;  // D E L
    e[8] = static_cast<char>(pnp >> 8);
    e[9] = static_cast<char>(pnp & 0xFF);
    // The product code is stored low byte first: 0xF0, then 0xA0, reads back as 0xA0F0.
    e[10] = static_cast<char>(0xF0);
    e[11] = static_cast<char>(0xA0);
    // The serial number is also stored low byte first, so bytes 4, 3, 2, 1 read back as
    // 0x01020304.
    e[12] = 4, e[13] = 3, e[14] = 2, e[15] = 1;
    // Writes a display descriptor: the type at offset 3 and up to 13 text bytes at offset 5.
    // Shorter text ends in a newline and is padded with spaces, so "Panel" becomes "Panel\n" plus
    // 7 spaces.
    auto descriptor = [&](size_t at, unsigned char type, const std::string& text) {
        e[at + 3] = static_cast<char>(type);
        std::string padded = text.substr(0, 13);
        if (padded.size() < 13) padded += '\n';
        padded.resize(13, ' ');
        e.replace(at + 5, 13, padded);
    };
    if (!nameDescriptor.empty()) descriptor(54, 0xFC, nameDescriptor);
    else e[54] = 1;  // a detailed timing, not a descriptor
    if (!serialDescriptor.empty()) descriptor(72, 0xFF, serialDescriptor);
    else e[72] = 1;
    // Nonzero first bytes mark the remaining slots as detailed timings, so no stray descriptor is
    // read from them.
    e[90] = 1, e[108] = 1;
    // The checksum is set last, after every other byte is final.
    return Summed(e);
}

TEST(Edid, IdentityFromWellFormedBytesAndNothingFromBadOnes) {
    const std::string good = MakeEdid("DELL U2720Q", "CN0ABC123");
    // An extension block is appended; the parse must still take the identity from the first 128
    // bytes.
    const std::optional<EdidIdentity> id = ParseEdid(good + std::string(128, '\x02'));  // with an extension block
    ASSERT_TRUE(id);
    EXPECT_EQ(id->maker, "DEL");
    EXPECT_EQ(id->productCode, 0xA0F0);
    EXPECT_EQ(id->serialNumber, 0x01020304);
    EXPECT_EQ(id->name, "DELL U2720Q");
    EXPECT_EQ(id->serial, "CN0ABC123");

    const std::optional<EdidIdentity> bare = ParseEdid(MakeEdid("", ""));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->maker, "DEL");
    EXPECT_EQ(bare->name, "");
    EXPECT_EQ(bare->serial, "");

    std::string badSum = good;
    // Changing a byte without summing again leaves the checksum wrong.
    badSum[20] = static_cast<char>(badSum[20] + 1);
    std::string badHeader = good;
    badHeader[0] = 1;
    std::string badMaker = MakeEdid("X", "Y");
    // Zero maker bits give no letters. The block is summed again so the maker is the only fault.
    badMaker[8] = 0, badMaker[9] = 0;
    badMaker = Summed(badMaker);
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, std::string>>{
             {"bad checksum", badSum}, {"short", good.substr(0, 127)}, {"empty", ""}, {"header", badHeader},
             {"maker not letters", badMaker}}) {
        EXPECT_FALSE(ParseEdid(bytes)) << name;
    }
}

void Write(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any reader opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// A sysfs tree in a scratch folder: connectors "card0-<name>" and backlight devices.
struct FakeSysfs {
    ScratchDir dir;
    // Declared after dir, so the scratch folder exists before root takes a path inside it.
    std::string root = dir.File("sys");

    // Creates class/drm even before any connector is added, so a tree with no connector still
    // exists.
    FakeSysfs() { std::filesystem::create_directories(root + "/class/drm"); }
    void Connector(const std::string& name, const std::string& status, const std::string& modes, const std::string& edid) {
        const std::string d = root + "/class/drm/card0-" + name;
        std::filesystem::create_directories(d);
        Write(d + "/status", status + "\n");
        Write(d + "/modes", modes);
        Write(d + "/edid", edid);
    }
    void Backlight(const std::string& name, const std::string& type, const std::string& level, const std::string& max) {
        const std::string d = root + "/class/backlight/" + name;
        std::filesystem::create_directories(d);
        Write(d + "/type", type + "\n");
        Write(d + "/brightness", level + "\n");
        Write(d + "/max_brightness", max + "\n");
        Write(d + "/actual_brightness", level + "\n");
    }
    // configHome and gsettings point at paths that do not exist, so the desktop states come out
    // Unknown unless a test sets them itself.
    DisplayConditions Read(int32_t w = 1920, int32_t h = 1080) const {
        DisplayProbe p;
        p.screenWidth = w;
        p.screenHeight = h;
        p.sysfsRoot = root;
        p.configHome = root + "/no-config";
        p.gsettings = root + "/no-gsettings";
        return ReadSystemDisplay(p);
    }
};

TEST(DisplaySystem, TheConnectorInTheScreensModeAndItsBacklight) {
    FakeSysfs fs;
    // Only eDP-1 is connected and lists 1920x1080. HDMI-A-1 lists the mode too but is
    // disconnected, and DP-1 lists only 2560x1440.
    fs.Connector("eDP-1", "connected", "1920x1080\n1280x720\n", MakeEdid("Panel", ""));
    fs.Connector("HDMI-A-1", "disconnected", "1920x1080\n", "");
    fs.Connector("DP-1", "connected", "2560x1440\n", MakeEdid("Other", ""));
    fs.Backlight("intel_backlight", "raw", "400", "1000");
    fs.Backlight("acpi_video0", "firmware", "7", "10");
    const DisplayConditions d = fs.Read();
    EXPECT_EQ(d.match, ConnectorMatch::Matched);
    EXPECT_EQ(d.connector, "eDP-1");
    EXPECT_EQ(d.maker, "DEL");
    EXPECT_EQ(d.model, "Panel");
    EXPECT_EQ(d.width, 1920);
    // Firmware before raw, as user space prefers it.
    EXPECT_EQ(d.backlight, "acpi_video0");
    // The chosen firmware device is at 7 of 10, which gives 0.7.
    EXPECT_DOUBLE_EQ(d.BacklightFraction(), 0.7);
    EXPECT_EQ(d.nightLight, Toggle::Unknown);
    EXPECT_EQ(d.autoBrightness, Toggle::Unknown);

    // The external screen: a laptop's backlight does not light it.
    const DisplayConditions external = fs.Read(2560, 1440);
    EXPECT_EQ(external.connector, "DP-1");
    EXPECT_TRUE(external.backlight.empty());
    EXPECT_LT(external.BacklightFraction(), 0);
}

TEST(DisplaySystem, NoGuessWhenTheScreenCannotBeTold) {
    FakeSysfs fs;
    fs.Connector("DP-1", "connected", "1920x1080\n", MakeEdid("One", ""));
    fs.Connector("DP-2", "connected", "1920x1080\n", MakeEdid("Two", ""));
    // Both connected connectors list the screen's mode, so no connector is chosen and no identity
    // is taken from either EDID.
    const DisplayConditions two = fs.Read();
    EXPECT_EQ(two.match, ConnectorMatch::Ambiguous);
    EXPECT_TRUE(two.connector.empty());
    EXPECT_TRUE(two.maker.empty());
    // No connector lists 1024x768, so the match stays Unknown.
    const DisplayConditions none = fs.Read(1024, 768);
    EXPECT_EQ(none.match, ConnectorMatch::Unknown);
    EXPECT_EQ(none.DisplayName(), "unknown");

    // A damaged EDID leaves the identity unknown; a missing tree leaves everything unknown.
    FakeSysfs broken;
    // 300 bytes of 0xFF fail the header check. The connector is still found by its mode, but the
    // maker stays empty and the product code stays −1.
    broken.Connector("eDP-1", "connected", "1920x1080\n", std::string(300, '\xFF'));
    const DisplayConditions b = broken.Read();
    EXPECT_EQ(b.connector, "eDP-1");
    EXPECT_TRUE(b.maker.empty());
    EXPECT_EQ(b.productCode, -1);
    DisplayProbe nowhere;
    nowhere.screenWidth = 1920;
    nowhere.screenHeight = 1080;
    // With no sysfs tree, config or gsettings, the conditions are still marked present, with every
    // state unknown.
    nowhere.sysfsRoot = broken.dir.File("missing");
    nowhere.gsettings = nowhere.sysfsRoot + "/gsettings";
    nowhere.configHome = nowhere.sysfsRoot;
    const DisplayConditions n = ReadSystemDisplay(nowhere);
    EXPECT_TRUE(n.present);
    EXPECT_EQ(n.match, ConnectorMatch::Unknown);
    EXPECT_TRUE(n.backlight.empty());
}

// Writes a shell script and makes it executable, so ReadSystemDisplay can run it in place of
// gsettings.
std::string Script(const ScratchDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.File(name);
    Write(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

TEST(DisplaySystem, DesktopStatesFromGsettingsAndKwinrc) {
    FakeSysfs fs;
    DisplayProbe p;
    p.sysfsRoot = fs.root;
    p.configHome = fs.dir.File("config");
    std::filesystem::create_directories(p.configHome);
    // GNOME: night light enabled; ambient brightness enabled but no light sensor, then with one.
    p.gsettings = Script(fs.dir, "gsettings",
                         "case \"$3\" in night-light-enabled) echo true;; ambient-enabled) echo true;; esac\n");
    DisplayConditions d = ReadSystemDisplay(p);
    EXPECT_EQ(d.nightLight, Toggle::On);
    // Ambient brightness is enabled, but with no illuminance device in the tree it is reported
    // Off, with the reason recorded.
    EXPECT_EQ(d.autoBrightness, Toggle::Off);
    EXPECT_NE(d.autoBrightnessFrom.find("no light sensor"), std::string::npos);
    // Adding an IIO device with in_illuminance_raw is enough to turn the same setting into On.
    std::filesystem::create_directories(fs.root + "/bus/iio/devices/iio:device0");
    Write(fs.root + "/bus/iio/devices/iio:device0/in_illuminance_raw", "12\n");
    d = ReadSystemDisplay(p);
    EXPECT_EQ(d.autoBrightness, Toggle::On);
    EXPECT_NE(DisplayWarning(d).find("Automatic screen brightness is on"), std::string::npos);
    EXPECT_NE(DisplayWarning(d).find("Night light is on"), std::string::npos);

    // KDE only: gsettings fails (no schema), kwinrc says so.
    p.gsettings = Script(fs.dir, "gsettings-none", "exit 1\n");
    // gsettings exits with an error, so night light is read from the [NightColor] section of
    // kwinrc.
    Write(p.configHome + "/kwinrc", "[Compositing]\nActive=false\n[NightColor]\nMode=Constant\nActive=true\n");
    d = ReadSystemDisplay(p);
    EXPECT_EQ(d.nightLight, Toggle::On);
    EXPECT_EQ(d.nightLightFrom, "kwinrc [NightColor] Active");
    EXPECT_EQ(d.autoBrightness, Toggle::Unknown);
    // Without a [NightColor] section, kwinrc gives no answer and night light stays Unknown.
    Write(p.configHome + "/kwinrc", "[Compositing]\nActive=true\n");
    EXPECT_EQ(ReadSystemDisplay(p).nightLight, Toggle::Unknown);

    // A gsettings that hangs is given up after its time; the states stay unknown.
    p.gsettings = Script(fs.dir, "gsettings-hangs", "sleep 20\n");
    p.gsettingsTimeoutMs = 200;
    const auto start = std::chrono::steady_clock::now();
    d = ReadSystemDisplay(p);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(d.autoBrightness, Toggle::Unknown);
    EXPECT_LT(seconds, 5.0);  // two questions of 0.2 s, far from the script's 20 s
}

// A warning appears only when a state is On. Unknown and Off both give an empty string.
TEST(DisplayCheck, WarningOnlyWhenSomethingIsOn) {
    DisplayConditions d;
    d.present = true;
    EXPECT_EQ(DisplayWarning(d), "");  // unknown everywhere: as under a test's X server
    d.nightLight = Toggle::Off;
    d.autoBrightness = Toggle::Off;
    EXPECT_EQ(DisplayWarning(d), "");
    d.nightLight = Toggle::On;
    d.nightLightFrom = "kwinrc [NightColor] Active";
    const std::string w = DisplayWarning(d);
    EXPECT_NE(w.find("Night light is on (kwinrc [NightColor] Active)"), std::string::npos);
    EXPECT_EQ(w.find("Automatic"), std::string::npos);
    EXPECT_NE(w.find("Switch it off"), std::string::npos);
}

TEST(DisplayCheck, StimulusOfTheColourSetInUse) {
    CParam p;
    // Colour set 2 takes its colours from ucolflash3 and ucolbackg3, and only the low 24 bits of
    // each are kept.
    p.icolset = 2;
    p.ucolflash3 = 0xFF00FF12;  // the high byte is not a colour
    p.ucolbackg3 = 0x00123456;
    // The screen size is taken from the given rectangle, here 1600 wide.
    const StimulusConditions s = StimulusOf(p, 0.02f, ScreenRect{0, 0, 1600, 900});
    EXPECT_EQ(s.colourSet, 2);
    EXPECT_EQ(s.flashRgb, 0x00FF12u);
    EXPECT_EQ(s.backgroundRgb, 0x123456u);
    EXPECT_EQ(s.screenWidth, 1600);
    // A set number outside the known ones falls back to 0.
    p.icolset = 4;  // as a settings file may let through: drawn with set 1
    EXPECT_EQ(StimulusOf(p, 0.02f, ScreenRect{}).colourSet, 0);
}

// Returns the first difference with that heading, or nullptr if there is none.
const ConditionDifference* Find(const ConditionReport& r, const std::string& what) {
    for (const ConditionDifference& d : r.differences)
        if (d.what == what) return &d;
    return nullptr;
}

TEST(DisplayDifferences, EachDifferenceWithItsBias) {
    const DisplayConditions a = SampleDisplay();
    // A record compared with itself reports no difference.
    EXPECT_TRUE(CompareConditions({&a, &a}, {"A", "B"}).same);

    struct Case {
        const char* what;
        std::function<void(DisplayConditions&)> change;
        const char* bias;
    };
    // Each case changes one field of a copy of A. The difference must appear under its heading
    // with a bias text saying how B's results are skewed. Brightness 250 against A's 400 is
    // dimmer, and 800 is brighter.
    const std::vector<Case> cases = {
        {"Backlight", [](DisplayConditions& b) { b.brightness = 250; },
         "B's screen was dimmer: B's total deviation reads lower (worse) than the eye."},
        {"Backlight", [](DisplayConditions& b) { b.brightness = 800; }, "reads higher (better)"},
        {"Display", [](DisplayConditions& b) { b.serialNumber = 7; }, "direction of the bias is unknown"},
        {"Display", [](DisplayConditions& b) { b.source = DisplaySource::Simulated; }, "a different display"},
        {"Night light", [](DisplayConditions& b) { b.nightLight = Toggle::On; }, "colours shifted"},
        {"Stimulus colours", [](DisplayConditions& b) { b.stimulus.colourSet = 0; }, "the scale differs"},
        {"Flash sizes", [](DisplayConditions& b) { b.stimulus.fdycrsmax = 0.3f; }, "the scale differs"},
        {"Screen size and distance", [](DisplayConditions& b) { b.stimulus.fdisthead = 70.0f; },
         "B's flashes looked smaller to the eye: B's total deviation reads lower (worse)"},
        {"Refresh rate", [](DisplayConditions& b) { b.refreshHz = 144; }, "durations differ"},
        {"Automatic brightness", [](DisplayConditions& b) { b.autoBrightness = Toggle::On; },
         "may have changed its brightness during a test"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from piling up.
        DisplayConditions b = a;
        c.change(b);
        const ConditionReport r = CompareConditions({&a, &b}, {"A", "B"});
        EXPECT_FALSE(r.same) << c.what;
        const ConditionDifference* d = Find(r, c.what);
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_NE(d->bias.find(c.bias), std::string::npos) << c.what << ": " << d->bias;
    }
    // White flashes on black are dimmer under night light: then the direction is known.
    DisplayConditions white = a;
    white.stimulus.flashRgb = 0xFFFFFF;
    white.stimulus.backgroundRgb = 0;
    white.stimulus.colourSet = 0;
    DisplayConditions warm = white;
    warm.nightLight = Toggle::On;
    // With white flashes on black, the warm shift dims the flashes, so the bias gets a direction.
    EXPECT_NE(Find(CompareConditions({&white, &warm}, {"A", "B"}), "Night light")->bias.find("reads lower (worse)"),
              std::string::npos);
}

TEST(DisplayDifferences, NotRecordedAndUnknownAreSaidPlainly) {
    // A default DisplayConditions is not present, the same as a record read from an older file.
    const DisplayConditions old;  // a file of an earlier version
    const DisplayConditions a = SampleDisplay();
    const ConditionReport r = CompareConditions({&old, &a}, {"A", "B"});
    EXPECT_FALSE(r.same);
    // One flag per test, in the order the records were given.
    EXPECT_EQ(r.recorded, (std::vector<bool>{false, true}));
    ASSERT_FALSE(r.Lines().empty());
    EXPECT_EQ(r.Lines()[0], "Display conditions not recorded for A (made by an earlier version)");

    // A series: each recorded test against the recorded one before it, an unrecorded one skipped.
    DisplayConditions dim = a;
    dim.brightness = 100;
    DisplayConditions unknownLevel = a;
    unknownLevel.maxBrightness = -1;
    // Test 2 is unrecorded and skipped, so test 3 (brightness 100 against 400) is compared with
    // test 1, indices 0 and 2. Test 4's maximum of −1 makes its level unknown, so it adds
    // "backlight" to unknown instead of a difference.
    const ConditionReport s = CompareConditions({&a, &old, &dim, &unknownLevel}, {"test 1", "test 2", "test 3", "test 4"});
    ASSERT_EQ(s.differences.size(), 1u);
    EXPECT_EQ(s.differences[0].earlier, 0u);
    EXPECT_EQ(s.differences[0].later, 2u);
    EXPECT_EQ(s.differences[0].bias, "test 3's screen was dimmer: test 3's total deviation reads lower (worse) than the eye.");
    EXPECT_EQ(s.unknown, std::vector<std::string>{"backlight"});

    // Two simulated runs of the same settings: nothing differs, nothing is unknown.
    DisplayConditions sim;
    sim.present = true;
    sim.source = DisplaySource::Simulated;
    // Two simulated records of the same settings have no system fields to compare, so nothing
    // counts as unknown.
    const ConditionReport same = CompareConditions({&sim, &sim}, {"A", "B"});
    EXPECT_TRUE(same.same);
    EXPECT_TRUE(same.unknown.empty());
    EXPECT_EQ(same.Lines(), std::vector<std::string>{"Display conditions: no difference among those recorded"});
}

}  // namespace
}  // namespace bv
