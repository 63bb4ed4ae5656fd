// Tests of the settings file "Blinkvale.ini" and of where it lives.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "params/Param.h"
#include "params/ParamKeys.h"
#include "params/SettingsFile.h"
#include "params/SettingsLocation.h"
#include "platform/SystemInfo.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using K = KeyType;

// ---------------------------------------------------------------------------------------------
// Helpers

class TempDir {
public:
    // mkdtemp fills in the trailing XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer. If it fails, only a test failure is recorded and the object is still
    // built.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "bv_settings_XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = name.data();
    }
    // Owner permissions are added back first because some tests make the folder read-only (0555),
    // which would keep remove_all from deleting its entries. The error_code overloads keep the
    // destructor from throwing.
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    // Joins the folder and the name as plain strings. The name may hold slashes and name nested
    // paths that do not exist yet.
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Lists the names of the folder's direct entries only, without recursion, so tests can check
    // exactly which files an operation left behind, the lock file included.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(path_)) names.insert(e.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

// Sets (or unsets) an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    // The old value is copied into old_ before setenv or unsetenv runs, because the pointer from
    // getenv may not stay valid once the environment changes. An empty optional unsets the
    // variable instead of setting it.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = std::string(old);
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // Brings back exactly the state seen at construction: the saved value, or no variable at all
    // if there was none.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // Copying is disabled so that two objects never restore the same variable, each with its own
    // saved value, in an unknown order.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is stored, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

// Binary mode keeps CR LF pairs untouched, so tests can compare the exact bytes on disk.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Truncates any old content and writes the raw bytes, so files with bare LF, CR LF, no line end or
// no content at all can be set up exactly.
void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every line gets CR LF, the last one included, which is the form the writer produces.
std::string CrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// Drops every CR byte, turning a CR LF file into an LF-only one with the same lines.
std::string ToLf(std::string text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out.push_back(c);
    }
    return out;
}

// Looks the name up in the settings key table. An unknown name is a test failure, and a static
// entry bound to imeasurs is returned so the caller still holds a valid reference and the test can
// go on.
const ParamKey& Key(std::string_view name) {
    const ParamKey* key = FindSettingsKey(name);
    if (key == nullptr) {
        ADD_FAILURE() << "no settings key " << name;
        static const ParamKey dummy{"imeasurs", K::Int, &CParam::imeasurs};
        return dummy;
    }
    return *key;
}

// Flattens the groups into one list in group order. The pointers refer into the key table itself,
// so they stay valid as long as that table does.
std::vector<const ParamKey*> AllKeys() {
    std::vector<const ParamKey*> keys;
    for (const ParamGroup& g : SettingsGroups()) {
        for (const ParamKey& k : g.keys) keys.push_back(&k);
    }
    return keys;
}

// The key's field is a variant of member pointers. std::visit picks the member's type and compares
// that one member in both sets with ==.
bool SameField(const CParam& a, const CParam& b, const ParamKey& k) {
    return std::visit([&](auto f) { return a.*f == b.*f; }, k.field);
}

// What a floating-point value becomes after "%-1.4g" and atof: four significant digits.
double FourDigits(double v) {
    // Gives the same digits as the writer, since the "-" flag and width 1 of "%-1.4g" only affect
    // padding. For example, 0.123456 becomes "0.1235" and reads back as 0.1235.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return std::strtod(buf, nullptr);
}

// A set with a non-default value in every key, within the caps, as a user could have it.
CParam Plausible() {
    // Each key's field type picks how the default is changed. Flags become 1 minus their value,
    // floats and doubles are scaled by 1.37 plus 0.0123, 32-bit unsigned values get their top bit
    // set, and the 64-bit field gets a fixed stamp. Texts are skipped here and set below.
    CParam p;
    for (const ParamKey* k : AllKeys()) {
        std::visit(
            [&](auto f) {
                using T = std::remove_reference_t<decltype(p.*f)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    // set below
                } else if constexpr (std::is_same_v<T, uint8_t>) {
                    // 1 - value turns a default of 0 into 1 and 1 into 0.
                    p.*f = static_cast<uint8_t>(1 - p.*f);
                } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                    p.*f = p.*f * static_cast<T>(1.37) + static_cast<T>(0.0123);
                } else if constexpr (std::is_same_v<T, uint32_t>) {
                    // Setting bit 31 makes the writer's signed form come out negative, so reading
                    // a negative number back into an unsigned field is tested for every colour.
                    p.*f = 0x80000000u | (p.*f ^ 0x5A5A5Au);  // >= 2^31: written negative
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    p.*f = 20141005123456LL;
                } else if (k->type == K::Lng) {
                    p.*f = p.*f * 1000 + 7;
                } else {
                    p.*f = p.*f + 7;
                }
            },
            k->field);
    }
    // These fixed values replace the generic ones where a key needs a particular value. ilangge 1
    // survives Load's 0-or-1 rule, and icolset 3 stays under its cap of 4, which 0 + 7 would pass.
    // imeasurs 987654 uses all six digits the int format keeps, and ifoclinewidth is negative.
    p.ilangge = 1;
    p.icolset = 3;
    p.imeasurs = 987654;
    p.ifoclinewidth = -7;
    p.infovers = 1234567890;
    // 2712345678 needs the exponent form and loses digits when written ("2.712e+009"), so the
    // round trip checks the four-digit rule on a large double.
    p.proc_freq = 2712345678.0;
    // The account texts carry UTF-8 characters, so the Windows-1252 conversion is used on the way
    // out and on the way back.
    p.usersave = "J\xC3\xBC" "rgen M\xC3\xBCller";
    p.ipsavedaddr = "10.20.30.40";
    p.blnkvers = "Blinkvale II, Version 2.3.2";
    p.defdirectory = "/home/j\xC3\xBCrgen/Messungen \xE2\x82\xAC";  // euro sign is byte 0x80
    return p;
}

// The file a factory-default set produces, written out by hand from the documented defaults and line formats.
const std::vector<std::string> kDefaultFileLines = {
    "// CBlinkvale Parameter",
    "imeasurs 0", "imeassav 0", "ilangge 0", "iencrypt 0", "isesspwd 0", "nflashy 2", "nscan 1", "njump 0",
    "dyntidf 800", "ftimemax 5", "integr 1", "isense 1", "fring 0.8", "iautomode 0", "idynmode 1",
    "iautogrid 1", "irepeatm 1", "fasp 0.6", "ffszlrg 0.04", "ffszsml 0.03", "ffsztit 0.06",
    "",
    "// CGrafics Parameter",
    "colflg 1", "circflg 1", "ifntsz 20", "ilegxpos 82", "ilegypos 80", "ucolcirc 16728128",
    "",
    "// CDense Parameter",
    "interopt 1", "fborder 0.12", "fmovleft 0.1", "scale 0.1", "dlegposl 0.16", "dlegposr 0.04",
    "ilegsteps 8", "ftextshft 1.2", "fprtborder 0.1", "blegflg 1", "banonym 0", "bcommnt 0", "bflshprt 1",
    "irespjmode 1",
    "",
    "// CRawdata Parameter",
    "dreactime 0.14", "dtgate 0.95", "windisc 3", "imaxdly 9999", "proc_freq 3.5e+006",
    "",
    "// CFlash Parameter",
    "ncrcol 15", "ucolfoc 65535", "ucoldep 16744192", "d2pifac 1", "focsz 0.1", "focdiv 2", "mfsize 36",
    "icynflg 1", "irotflg 1", "idirshrk 1", "fticksz 0", "ifoclinewidth 0", "mtimcirc 50", "lfltime 50",
    "dvari 0.2", "dvarf 0.6", "dvaro 0.2", "isphere 0", "fdisthead 20", "fscreen 20", "fpixpcm 1",
    "fshrink 1", "crssdf 0.01", "fbright 1", "crsmax 0.1", "crsmin 0.002", "fcrsinc 1.5", "fcrsure 1.9",
    "icrsmax 12", "icrsmin 5", "icrsperi 0", "fcrpera 3", "fcrperb 0", "fcrperc 1", "dlymax 1", "dlymin 0.1",
    "fsecure 1.9", "fdycrsmax 0.2", "fdycrsmin 0.002", "fdynbrmin 0.2", "lfldytime 1200", "idynupd 50",
    "fldynnorm 0", "fdynjump 0.25", "icolset 0", "ucolflash1 16777215", "ucolbackg1 0", "iflashwidth1 1",
    "ucolflash2 65535", "ucolbackg2 16711680", "iflashwidth2 2", "ucolflash3 255", "ucolbackg3 65280",
    "iflashwidth3 2", "ucolflash4 16777215", "ucolbackg4 0", "iflashwidth4 1",
    "",
    "// Reliability Parameter",
    "icatch 1", "fcatchbs 0.11", "fcatchfp 0.05", "fcatchfn 0.04", "icatchmin 12",
    "",
    "// Privacy Parameter",
    "icipher 0",
    "",
    "// Account Parameter",
    "usersave ", "ipsavedaddr ", "idnumbr 00", "blnkvers ", "infovers 100", "defdirectory ",
};

// ---------------------------------------------------------------------------------------------
// Write format per type tag

struct FormatCase {
    // Case name, which is also used as the gtest parameter name.
    const char* name;
    // Puts one value into a default set before it is formatted.
    std::function<void(CParam&)> set;
    // Key name, looked up through Key.
    const char* key;
    std::string value;  // as written after "key "
};

// Makes gtest print only the case name, not the bytes of the whole struct, when a case fails.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class SettingsFileFormat : public ::testing::TestWithParam<FormatCase> {};

// Checks each value twice: alone through FormatSettingsValue, and inside the written file. There,
// CR LF on both sides makes sure it is a whole line and not only the start of a longer one.
TEST_P(SettingsFileFormat, ValueAndLine) {
    const FormatCase& c = GetParam();
    CParam p;
    c.set(p);
    EXPECT_EQ(FormatSettingsValue(p, Key(c.key)), c.value);
    SettingsFile file;
    const std::string bytes = file.WriteToBytes(p);
    const std::string line = "\r\n" + std::string(c.key) + " " + c.value + "\r\n";
    EXPECT_NE(bytes.find(line), std::string::npos) << "missing line '" << c.key << " " << c.value << "'";
}

// Int values keep the remainder modulo 1 000 000, so 1234567 gives 234567 and INT32_MAX 2147483647
// gives 483647. Ulg values are written as signed, so 0xFFFFFFFF gives -1. Floats keep four
// significant digits with three-digit exponents, so 12346 gives 1.235e+004 while 1234 still fits
// as 1234. Texts are converted to Windows-1252 and cut to their field: 39 characters for blnkvers,
// 19 for ipsavedaddr.
INSTANTIATE_TEST_SUITE_P(
    SettingsFileFormat, SettingsFileFormat,
    ::testing::Values(
        // int: "%-i" of the remainder modulo 1 000 000, sign following the value
        FormatCase{"IntSmall", [](CParam& p) { p.nscan = 7; }, "nscan", "7"},
        FormatCase{"IntZero", [](CParam& p) { p.imeasurs = 0; }, "imeasurs", "0"},
        FormatCase{"IntNegative", [](CParam& p) { p.ifoclinewidth = -5; }, "ifoclinewidth", "-5"},
        FormatCase{"Int999999", [](CParam& p) { p.imeasurs = 999999; }, "imeasurs", "999999"},
        FormatCase{"Int1000000", [](CParam& p) { p.imeasurs = 1000000; }, "imeasurs", "0"},
        FormatCase{"IntRemainder", [](CParam& p) { p.imeasurs = 1234567; }, "imeasurs", "234567"},
        FormatCase{"IntNegativeRemainder", [](CParam& p) { p.imeasurs = -1234567; }, "imeasurs", "-234567"},
        FormatCase{"IntMax", [](CParam& p) { p.imeassav = INT32_MAX; }, "imeassav", "483647"},
        FormatCase{"IntMin", [](CParam& p) { p.imeassav = INT32_MIN; }, "imeassav", "-483648"},
        // lng: the value itself
        FormatCase{"LngLarge", [](CParam& p) { p.lfltime = 1234567; }, "lfltime", "1234567"},
        FormatCase{"LngMax", [](CParam& p) { p.infovers = INT32_MAX; }, "infovers", "2147483647"},
        FormatCase{"LngNegative", [](CParam& p) { p.lfldytime = -7; }, "lfldytime", "-7"},
        // ulg: signed 32-bit decimal
        FormatCase{"UlgColour", [](CParam& p) { p.ucolcirc = 0xFF4040; }, "ucolcirc", "16728128"},
        FormatCase{"UlgBelow2p31", [](CParam& p) { p.ucolfoc = 0x7FFFFFFF; }, "ucolfoc", "2147483647"},
        FormatCase{"Ulg2p31", [](CParam& p) { p.ucolfoc = 0x80000000u; }, "ucolfoc", "-2147483648"},
        FormatCase{"UlgAllOnes", [](CParam& p) { p.ucoldep = 0xFFFFFFFFu; }, "ucoldep", "-1"},
        FormatCase{"UlgAllOnesButOne", [](CParam& p) { p.ucolflash3 = 0xFFFFFFFEu; }, "ucolflash3", "-2"},
        // llg: high part and low part one after the other
        FormatCase{"LlgOctober", [](CParam& p) { p.idnumbr = 20141005123456LL; }, "idnumbr", "201415123456"},
        FormatCase{"LlgJune", [](CParam& p) { p.idnumbr = 20140630123456LL; }, "idnumbr", "20140630123456"},
        FormatCase{"LlgFirstOfOctober", [](CParam& p) { p.idnumbr = 20141001000000LL; }, "idnumbr",
                   "201411000000"},
        FormatCase{"LlgNewYear", [](CParam& p) { p.idnumbr = 20150101000000LL; }, "idnumbr", "20150101000000"},
        FormatCase{"LlgZero", [](CParam& p) { p.idnumbr = 0; }, "idnumbr", "00"},
        // flt: "%-1.4g" of the widened value, three-digit exponents
        FormatCase{"FltSingle08", [](CParam& p) { p.fring = 0.8f; }, "fring", "0.8"},
        FormatCase{"FltWhole", [](CParam& p) { p.ftimemax = 5.0f; }, "ftimemax", "5"},
        FormatCase{"FltFourDigits", [](CParam& p) { p.fasp = 0.123456f; }, "fasp", "0.1235"},
        FormatCase{"FltNegative", [](CParam& p) { p.fasp = -2.5f; }, "fasp", "-2.5"},
        FormatCase{"FltZero", [](CParam& p) { p.fticksz = 0.0f; }, "fticksz", "0"},
        FormatCase{"FltSmallFixed", [](CParam& p) { p.crsmin = 0.0001f; }, "crsmin", "0.0001"},
        FormatCase{"FltSmallExponent", [](CParam& p) { p.crsmin = 0.00001234f; }, "crsmin", "1.234e-005"},
        FormatCase{"FltLargeExponent", [](CParam& p) { p.fscreen = 123456.0f; }, "fscreen", "1.235e+005"},
        FormatCase{"FltFourDigitInteger", [](CParam& p) { p.fscreen = 1234.0f; }, "fscreen", "1234"},
        FormatCase{"FltFiveDigitInteger", [](CParam& p) { p.fscreen = 12346.0f; }, "fscreen", "1.235e+004"},
        // dbl
        FormatCase{"DblReactime", [](CParam& p) { p.dreactime = 0.14; }, "dreactime", "0.14"},
        FormatCase{"DblProcFreq", [](CParam& p) { p.proc_freq = 3500000.0; }, "proc_freq", "3.5e+006"},
        FormatCase{"DblGigahertz", [](CParam& p) { p.proc_freq = 2712345678.0; }, "proc_freq", "2.712e+009"},
        FormatCase{"DblDlyminWidened", [](CParam& p) { p.dlymin = static_cast<double>(0.1f); }, "dlymin", "0.1"},
        FormatCase{"DblThird", [](CParam& p) { p.dtgate = 1.0 / 3.0; }, "dtgate", "0.3333"},
        FormatCase{"DblHugeExponent", [](CParam& p) { p.scale = 1e100; }, "scale", "1e+100"},
        FormatCase{"DblTinyExponent", [](CParam& p) { p.scale = 1.5e-7; }, "scale", "1.5e-007"},
        FormatCase{"DblNegativeExponent", [](CParam& p) { p.scale = -1e-200; }, "scale", "-1e-200"},
        // bol
        FormatCase{"BolOne", [](CParam& p) { p.banonym = 1; }, "banonym", "1"},
        FormatCase{"BolZero", [](CParam& p) { p.blegflg = 0; }, "blegflg", "0"},
        // chr: the text, in Windows-1252, within its field
        FormatCase{"ChrPlain", [](CParam& p) { p.usersave = "anna"; }, "usersave", "anna"},
        FormatCase{"ChrEmpty", [](CParam& p) { p.blnkvers = ""; }, "blnkvers", ""},
        FormatCase{"ChrDefdirectoryEmpty", [](CParam&) {}, "defdirectory", ""},
        FormatCase{"ChrUmlaut", [](CParam& p) { p.usersave = "J\xC3\xBCrgen"; }, "usersave", "J\xFCrgen"},
        FormatCase{"ChrEuro", [](CParam& p) { p.blnkvers = "\xE2\x82\xAC 5"; }, "blnkvers", "\x80 5"},
        FormatCase{"ChrNotInCp1252", [](CParam& p) { p.usersave = "\xE6\x97\xA5\xE6\x9C\xAC"; }, "usersave", "??"},
        FormatCase{"ChrTruncatedToField", [](CParam& p) { p.blnkvers = std::string(50, 'x'); }, "blnkvers",
                   std::string(39, 'x')},
        FormatCase{"ChrIpTruncated", [](CParam& p) { p.ipsavedaddr = std::string(25, '1'); }, "ipsavedaddr",
                   std::string(19, '1')}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The whole file

TEST(SettingsFileWrite, DefaultFileExactly) {
    // A factory-default set must give exactly the hand-written file. Lines() then holds the same
    // lines without their CR LF.
    CParam p;
    SettingsFile file;
    EXPECT_EQ(file.WriteToBytes(p), CrLf(kDefaultFileLines));
    EXPECT_EQ(file.Lines(), kDefaultFileLines);
    EXPECT_EQ(file.Lines().size(), 130u);
}

// Uses Plausible so that every line carries a non-default value. 130 LF bytes, each behind a CR,
// mean that all 130 lines end with CR LF, the last one too, and that no bare CR or LF is left.
TEST(SettingsFileWrite, EveryLineEndsWithCrLf) {
    CParam p = Plausible();
    SettingsFile file;
    const std::string bytes = file.WriteToBytes(p);
    // Asserted first so that the substr below cannot start before the beginning of the string.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    size_t lfs = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++lfs;
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
        } else if (bytes[i] == '\r') {
            EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    EXPECT_EQ(lfs, 130u);
}

// Values differ from the defaults, so only comment and blank lines are compared whole. For key
// lines only the key and its space must match, which still pins the order of the keys.
TEST(SettingsFileWrite, LineOrderAndGroupComments) {
    CParam p = Plausible();
    SettingsFile file;
    file.WriteToBytes(p);
    const auto& lines = file.Lines();
    ASSERT_EQ(lines.size(), kDefaultFileLines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& want = kDefaultFileLines[i];
        if (want.empty() || want.rfind("//", 0) == 0) {
            EXPECT_EQ(lines[i], want) << "line " << i + 1;
        } else {
            // For a line such as "nscan 1" this keeps "nscan ", so the key followed by anything
            // but a space fails the check.
            const std::string keyAndSpace = want.substr(0, want.find(' ') + 1);
            EXPECT_EQ(lines[i].substr(0, keyAndSpace.size()), keyAndSpace) << "line " << i + 1;
        }
    }
}

// The empty text still gets its space after the key. 15 is the length of "defdirectory " plus CR
// LF, so the second check also proves this is the file's last line.
TEST(SettingsFileWrite, DefdirectoryIsWrittenWithOneSpace) {
    CParam p;
    SettingsFile file;
    const std::string bytes = file.WriteToBytes(p);
    EXPECT_NE(bytes.find("\r\ndefdirectory \r\n"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 15), "defdirectory \r\n");
}

TEST(SettingsFileWrite, EveryKeyIsFoundAtItsOwnLine) {
    // The reader takes the first line that contains the key anywhere; in a file written by the
    // program that must be the key's own line.
    CParam p = Plausible();
    SettingsFile file;
    file.WriteToBytes(p);
    const auto& lines = file.Lines();
    // The reader takes the first line holding the key anywhere, so a key contained in an earlier
    // key or comment line would be read from the wrong line. This checks that each key's first hit
    // starts with the key and a space.
    for (const ParamKey* k : AllKeys()) {
        size_t first = lines.size();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(k->key) != std::string::npos) {
                first = i;
                break;
            }
        }
        ASSERT_LT(first, lines.size()) << k->key;
        EXPECT_EQ(lines[first].substr(0, k->key.size() + 1), std::string(k->key) + " ") << k->key;
    }
}

// WriteToBytes formats the values as they are and only afterwards caps the set it was given: nscan
// at 10, ncrcol at 50, icolset at 4 and each iflashwidth at 40. The file therefore keeps 25, 80, 9
// and so on.
TEST(SettingsFileWrite, CapsApplyAfterTheValueWasWritten) {
    CParam p;
    p.nscan = 25;
    p.ncrcol = 80;
    p.icolset = 9;
    p.iflashwidth1 = 41;
    p.iflashwidth2 = 99;
    p.iflashwidth3 = 100;
    p.iflashwidth4 = 1000;
    SettingsFile file;
    const std::string bytes = file.WriteToBytes(p);
    for (const char* line : {"\r\nnscan 25\r\n", "\r\nncrcol 80\r\n", "\r\nicolset 9\r\n", "\r\niflashwidth1 41\r\n",
                             "\r\niflashwidth2 99\r\n", "\r\niflashwidth3 100\r\n", "\r\niflashwidth4 1000\r\n"}) {
        EXPECT_NE(bytes.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(p.nscan, 10);
    EXPECT_EQ(p.ncrcol, 50);
    EXPECT_EQ(p.icolset, 4);
    EXPECT_EQ(p.iflashwidth1, 40);
    EXPECT_EQ(p.iflashwidth2, 40);
    EXPECT_EQ(p.iflashwidth3, 40);
    EXPECT_EQ(p.iflashwidth4, 40);
}

// Values at or below zero are left alone; the caps only lower values that are too big.
TEST(SettingsFileWrite, CapsAreUpperBoundsOnly) {
    CParam p;
    p.nscan = -3;
    p.icolset = -1;
    p.iflashwidth1 = 0;
    SettingsFile file;
    file.WriteToBytes(p);
    EXPECT_EQ(p.nscan, -3);
    EXPECT_EQ(p.icolset, -1);
    EXPECT_EQ(p.iflashwidth1, 0);
}

// Lines() holds only the last read or write. The two lines of a read give way to the 130 of a
// write, and a second write replaces them instead of appending.
TEST(SettingsFileWrite, WritingReplacesThePreviousLines) {
    SettingsFile file;
    CParam p;
    file.ReadFromBytes(p, "nscan 3\r\nfoo bar\r\n");
    ASSERT_EQ(file.Lines().size(), 2u);
    file.WriteToBytes(p);
    EXPECT_EQ(file.Lines().size(), 130u);
    file.WriteToBytes(p);
    EXPECT_EQ(file.Lines().size(), 130u);
}

// ---------------------------------------------------------------------------------------------
// Read rules

struct ReadCase {
    // Case name for gtest output.
    const char* name;
    // Whole file content passed to ReadFromBytes.
    std::string bytes;
    // Expected return value. In these cases it is true only when at least one key took a value
    // from the bytes.
    bool result;
    // Predicate on the set after reading. Keys not named in it are mostly left to the test's
    // expectation of factory values.
    std::function<bool(const CParam&)> check;
};

// The set every read case starts from: factory defaults, texts "old".
CParam ReadBase() {
    // Starting with "old" texts shows whether a text key was emptied, replaced or left alone by
    // the read. The empty factory texts could not tell these apart.
    CParam p;
    p.usersave = "old";
    p.ipsavedaddr = "old";
    p.blnkvers = "old";
    p.defdirectory = "old";
    return p;
}

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SettingsFileRead : public ::testing::TestWithParam<ReadCase> {};

// Each case reads into a fresh base set with a fresh SettingsFile, so no case sees lines or values
// left by another.
TEST_P(SettingsFileRead, Case) {
    const ReadCase& c = GetParam();
    CParam p = ReadBase();
    SettingsFile file;
    EXPECT_EQ(file.ReadFromBytes(p, c.bytes), c.result);
    EXPECT_TRUE(c.check(p));
}

// The first line holding the key counts, and it needs a space right after the key. So "icrsmax 7"
// supplies crsmax as 7, and "nscan4" blocks the later "nscan 5". Numbers must start with a digit
// or "-": "+3", ".5" and "x3" are not read, "-" alone is 0, and "-.5" is read. Reading stops at
// the first other character. The caps apply on reading too, bol becomes 1 for values above zero,
// and texts take the rest of the line after the leading spaces.
INSTANTIATE_TEST_SUITE_P(
    SettingsFileRead, SettingsFileRead,
    ::testing::Values(
        ReadCase{"PlainInt", "nscan 3", true, [](const CParam& p) { return p.nscan == 3; }},
        ReadCase{"FirstOccurrenceWins", "nscan 3\r\nnscan 4\r\n", true, [](const CParam& p) { return p.nscan == 3; }},
        ReadCase{"KeyMovedElsewhere", "ncrcol 20\r\n// CBlinkvale Parameter\r\nblegflg 0\r\n\r\nnscan 3\r\n", true,
                 [](const CParam& p) { return p.nscan == 3 && p.ncrcol == 20 && p.blegflg == 0; }},
        ReadCase{"UnknownLinesIgnored", "// CFlash Parameter\r\nfoo 1\r\n\r\nbar\r\n   \r\nnscan 3\r\n", true,
                 [](const CParam& p) { return p.nscan == 3 && p.ncrcol == 15; }},
        ReadCase{"OnlyUnknownLines", "// CBlinkvale Parameter\r\nfoo 1\r\n", false,
                 [](const CParam& p) { return p == ReadBase(); }},
        ReadCase{"EmptyBytes", "", false, [](const CParam& p) { return p == ReadBase(); }},
        ReadCase{"PlusNotRead", "nscan +3", false, [](const CParam& p) { return p.nscan == 1; }},
        ReadCase{"DotNotRead", "fring .5", false, [](const CParam& p) { return p.fring == 0.8f; }},
        ReadCase{"LetterNotRead", "nscan x3", false, [](const CParam& p) { return p.nscan == 1; }},
        ReadCase{"EmptyNumericValueNotRead", "nscan ", false, [](const CParam& p) { return p.nscan == 1; }},
        ReadCase{"MinusDotRead", "fring -.5", true, [](const CParam& p) { return p.fring == -0.5f; }},
        ReadCase{"MinusAloneIsZero", "nscan -", true, [](const CParam& p) { return p.nscan == 0; }},
        ReadCase{"SeveralSpaces", "nscan     4", true, [](const CParam& p) { return p.nscan == 4; }},
        ReadCase{"TrailingText", "nscan 4abc", true, [](const CParam& p) { return p.nscan == 4; }},
        ReadCase{"NoSpaceKeepsValue", "nscan4\r\nnscan 5", false, [](const CParam& p) { return p.nscan == 1; }},
        ReadCase{"TabIsNoSpace", "nscan\t4", false, [](const CParam& p) { return p.nscan == 1; }},
        ReadCase{"KeyInsideAnEarlierLine", "// nscan comment\r\nnscan 3", false,
                 [](const CParam& p) { return p.nscan == 1; }},
        ReadCase{"KeyInsideALongerKey", "icrsmax 7\r\ncrsmax 0.15", true,
                 [](const CParam& p) { return p.icrsmax == 7 && p.crsmax == 7.0f; }},
        // caps
        ReadCase{"CapNscan", "nscan 25", true, [](const CParam& p) { return p.nscan == 10; }},
        ReadCase{"CapNscanAtLimit", "nscan 10", true, [](const CParam& p) { return p.nscan == 10; }},
        ReadCase{"CapNscanLowerBoundNone", "nscan -3", true, [](const CParam& p) { return p.nscan == -3; }},
        ReadCase{"CapIcolset", "icolset 9", true, [](const CParam& p) { return p.icolset == 4; }},
        ReadCase{"CapIcolsetAtLimit", "icolset 4", true, [](const CParam& p) { return p.icolset == 4; }},
        ReadCase{"CapIflashwidth1", "iflashwidth1 99", true, [](const CParam& p) { return p.iflashwidth1 == 40; }},
        ReadCase{"CapIflashwidth2", "iflashwidth2 99", true, [](const CParam& p) { return p.iflashwidth2 == 40; }},
        ReadCase{"CapIflashwidth3", "iflashwidth3 41", true, [](const CParam& p) { return p.iflashwidth3 == 40; }},
        ReadCase{"CapIflashwidth4", "iflashwidth4 40", true, [](const CParam& p) { return p.iflashwidth4 == 40; }},
        ReadCase{"CapNcrcol", "ncrcol 80", true, [](const CParam& p) { return p.ncrcol == 50; }},
        ReadCase{"CapNcrcolAtLimit", "ncrcol 50", true, [](const CParam& p) { return p.ncrcol == 50; }},
        ReadCase{"NoCapOnOtherKeys", "mfsize 5000", true, [](const CParam& p) { return p.mfsize == 5000; }},
        // per type
        ReadCase{"LngValue", "infovers 123\r\nlfldytime 2000", true,
                 [](const CParam& p) { return p.infovers == 123 && p.lfldytime == 2000; }},
        ReadCase{"UlgNegativeIsHighColour", "ucolcirc -1", true, [](const CParam& p) { return p.ucolcirc == 0xFFFFFFFFu; }},
        ReadCase{"Ulg2p31", "ucolcirc -2147483648", true, [](const CParam& p) { return p.ucolcirc == 0x80000000u; }},
        ReadCase{"UlgColour", "ucolfoc 255", true, [](const CParam& p) { return p.ucolfoc == 255u; }},
        ReadCase{"LlgOctober", "idnumbr 201415123456", true,
                 [](const CParam& p) { return p.idnumbr == 20141005123456LL; }},
        ReadCase{"LlgJune", "idnumbr 20140630123456", true,
                 [](const CParam& p) { return p.idnumbr == 20140630123456LL; }},
        ReadCase{"LlgFirstOfOctober", "idnumbr 201411000000", true,
                 [](const CParam& p) { return p.idnumbr == 20141001000000LL; }},
        ReadCase{"LlgZero", "idnumbr 00", true, [](const CParam& p) { return p.idnumbr == 0; }},
        ReadCase{"FltValue", "fring 0.25", true, [](const CParam& p) { return p.fring == 0.25f; }},
        ReadCase{"FltStoredAsFloat", "fasp 0.6", true, [](const CParam& p) { return p.fasp == 0.6f; }},
        ReadCase{"FltExponent", "ftimemax 1e1", true, [](const CParam& p) { return p.ftimemax == 10.0f; }},
        ReadCase{"FltThreeDigitExponent", "fring 5e-001", true, [](const CParam& p) { return p.fring == 0.5f; }},
        ReadCase{"DblReactime", "dreactime 0.14", true, [](const CParam& p) { return p.dreactime == 0.14; }},
        ReadCase{"DblProcFreq", "proc_freq 3.5e+006", true, [](const CParam& p) { return p.proc_freq == 3500000.0; }},
        ReadCase{"DblDlyminComesBackAsDouble", "dlymin 0.1", true, [](const CParam& p) { return p.dlymin == 0.1; }},
        ReadCase{"BolGreaterThanZero", "blegflg 0\r\nbanonym 5", true,
                 [](const CParam& p) { return p.blegflg == 0 && p.banonym == 1; }},
        ReadCase{"BolNegativeIsZero", "bflshprt -2", true, [](const CParam& p) { return p.bflshprt == 0; }},
        ReadCase{"BolOne", "bcommnt 1", true, [](const CParam& p) { return p.bcommnt == 1; }},
        // chr
        ReadCase{"ChrEmptyValue", "blnkvers ", true, [](const CParam& p) { return p.blnkvers.empty(); }},
        ReadCase{"ChrOnlySpaces", "blnkvers    ", true, [](const CParam& p) { return p.blnkvers.empty(); }},
        ReadCase{"ChrNoSpace", "blnkvers", false, [](const CParam& p) { return p.blnkvers == "old"; }},
        ReadCase{"ChrLeadingSpacesSkipped", "usersave    bob", true, [](const CParam& p) { return p.usersave == "bob"; }},
        ReadCase{"ChrRestOfLine", "blnkvers Blinkvale II, Version 2.3.2  ", true,
                 [](const CParam& p) { return p.blnkvers == "Blinkvale II, Version 2.3.2  "; }},
        ReadCase{"ChrAnyStart", "blnkvers +1.5", true, [](const CParam& p) { return p.blnkvers == "+1.5"; }},
        ReadCase{"ChrWindows1252", "usersave J\xFCrgen \x80", true,
                 [](const CParam& p) { return p.usersave == "J\xC3\xBCrgen \xE2\x82\xAC"; }},
        ReadCase{"ChrLongerThanField", "blnkvers " + std::string(60, 'x'), true,
                 [](const CParam& p) { return p.blnkvers == std::string(39, 'x'); }},
        ReadCase{"ChrIpLongerThanField", "ipsavedaddr " + std::string(30, '7'), true,
                 [](const CParam& p) { return p.ipsavedaddr == std::string(19, '7'); }},
        ReadCase{"ChrCrLfNotPartOfValue", "blnkvers abc\r\n", true, [](const CParam& p) { return p.blnkvers == "abc"; }},
        ReadCase{"ChrLfNotPartOfValue", "blnkvers abc\n", true, [](const CParam& p) { return p.blnkvers == "abc"; }},
        ReadCase{"ReadDoesNotRefreshAccount", "usersave olduser\r\nipsavedaddr 10.0.0.1\r\ndefdirectory /x", true,
                 [](const CParam& p) {
                     return p.usersave == "olduser" && p.ipsavedaddr == "10.0.0.1" && p.defdirectory == "/x";
                 }},
        ReadCase{"ReadDoesNotNormaliseIlangge", "ilangge 7", true, [](const CParam& p) { return p.ilangge == 7; }},
        // line ends
        ReadCase{"LfOnly", "nscan 3\nncrcol 20\nblnkvers v\n", true,
                 [](const CParam& p) { return p.nscan == 3 && p.ncrcol == 20 && p.blnkvers == "v"; }},
        ReadCase{"MixedLineEnds", "nscan 3\r\nncrcol 20\nblnkvers v", true,
                 [](const CParam& p) { return p.nscan == 3 && p.ncrcol == 20 && p.blnkvers == "v"; }},
        ReadCase{"LastLineWithoutEnd", "ncrcol 20\r\nnscan 3", true,
                 [](const CParam& p) { return p.nscan == 3 && p.ncrcol == 20; }}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// CR LF, a bare LF and an empty line all split lines: "a\r\nb\n\r\nc" gives a, b, an empty line
// and c.
TEST(SettingsFileRead, LinesAreKeptWithoutLineEnds) {
    SettingsFile file;
    CParam p;
    file.ReadFromBytes(p, "a\r\nb\n\r\nc");
    EXPECT_EQ(file.Lines(), (std::vector<std::string>{"a", "b", "", "c"}));
}

// The same written file, once with CR LF and once with LF only, must give the same lines and the
// same value for every key.
TEST(SettingsFileRead, LfOnlyAndCrLfFilesReadAlike) {
    CParam source = Plausible();
    SettingsFile writer;
    const std::string crlf = writer.WriteToBytes(source);
    const std::string lf = ToLf(crlf);
    ASSERT_NE(crlf, lf);
    CParam a;
    CParam b;
    SettingsFile r1;
    SettingsFile r2;
    EXPECT_TRUE(r1.ReadFromBytes(a, crlf));
    EXPECT_TRUE(r2.ReadFromBytes(b, lf));
    EXPECT_EQ(r1.Lines(), r2.Lines());
    for (const ParamKey* k : AllKeys()) EXPECT_TRUE(SameField(a, b, *k)) << k->key;
}

TEST(SettingsFileRead, LocaleDoesNotChangeTheDecimalPoint) {
    // The name is copied at once, because the string setlocale returns may be overwritten by the
    // next setlocale call.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // These are locales whose decimal separator is a comma. The first one installed is used; if
    // none is installed, the test is skipped with the locale unchanged.
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"};
    bool switched = false;
    for (const char* loc : candidates) {
        if (std::setlocale(LC_ALL, loc) != nullptr) {
            switched = true;
            break;
        }
    }
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
    // The GUI toolkit sets the user's locale at start-up (setlocale(LC_ALL, "")); the file must
    // still be the same as under the C locale, or a file written by the program reads back wrong.
    CParam p;
    SettingsFile file;
    // Under the comma locale, "0.25" and "0.5" must still parse with the point as decimal
    // separator.
    file.ReadFromBytes(p, "dreactime 0.25\r\nfring 0.5");
    const std::string written = file.WriteToBytes(p);
    CParam back;
    SettingsFile reader;
    reader.ReadFromBytes(back, written);
    // The locale is put back right after the last read and write and before the checks, so later
    // tests run under the original locale.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(p.dreactime, 0.25);
    EXPECT_EQ(p.fring, 0.5f);
    EXPECT_NE(written.find("\r\ndreactime 0.25\r\n"), std::string::npos);
    // proc_freq keeps its default, so its exponent form must also come out with a point.
    EXPECT_NE(written.find("\r\nproc_freq 3.5e+006\r\n"), std::string::npos);
    EXPECT_EQ(back.dreactime, 0.25);
    EXPECT_EQ(back.fring, 0.5f);
}

// The 255-character rule: a line of 255 characters or more (line end not counted) ends the
// reading, and is dropped itself.
TEST(SettingsFileRead, LineOf254CharactersIsKept) {
    // "// " plus 251 characters is 254 characters, one under the limit. The line is kept, and
    // ncrcol on the next line is still read, with either line end.
    for (const char* end : {"\r\n", "\n"}) {
        SettingsFile file;
        CParam p;
        const std::string text = "nscan 3" + std::string(end) + "// " + std::string(251, 'c') + end + "ncrcol 20" + end;
        EXPECT_TRUE(file.ReadFromBytes(p, text));
        EXPECT_EQ(p.nscan, 3);
        EXPECT_EQ(p.ncrcol, 20) << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
        ASSERT_EQ(file.Lines().size(), 3u);
        EXPECT_EQ(file.Lines()[1].size(), 254u);
    }
}

// "// " plus 252 characters is 255, so reading stops at that line. That line and everything after
// it are gone, and ncrcol keeps its default 15. The result is still true because nscan was read
// before it.
TEST(SettingsFileRead, LineOf255CharactersEndsTheReading) {
    for (const char* end : {"\r\n", "\n"}) {
        SettingsFile file;
        CParam p;
        const std::string text = "nscan 3" + std::string(end) + "// " + std::string(252, 'c') + end + "ncrcol 20" + end;
        EXPECT_TRUE(file.ReadFromBytes(p, text));
        EXPECT_EQ(p.nscan, 3);
        EXPECT_EQ(p.ncrcol, 15) << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
        EXPECT_EQ(file.Lines(), std::vector<std::string>{"nscan 3"});
    }
}

// The long line is the first one, so nothing at all is read. The result is false, nscan keeps 1
// and no line is kept.
TEST(SettingsFileRead, LongKeyLineIsItselfDropped) {
    SettingsFile file;
    CParam p;
    p.blnkvers = "old";
    // "blnkvers " + 246 characters = 255 characters.
    EXPECT_FALSE(file.ReadFromBytes(p, "blnkvers " + std::string(246, 'v') + "\r\nnscan 3\r\n"));
    EXPECT_EQ(p.blnkvers, "old");
    EXPECT_EQ(p.nscan, 1);
    EXPECT_TRUE(file.Lines().empty());
    // One character less is a normal line.
    SettingsFile file2;
    // p still holds "old" from above. 254 characters make a normal line, and the 245 characters of
    // the value are cut to the 39 the blnkvers field holds.
    EXPECT_TRUE(file2.ReadFromBytes(p, "blnkvers " + std::string(245, 'v') + "\r\nnscan 3\r\n"));
    EXPECT_EQ(p.blnkvers, std::string(39, 'v'));
    EXPECT_EQ(p.nscan, 3);
}

// The 1000-character tail has no line end, but it is still a long line and is dropped. The nscan
// line before it stays, and so the result is true.
TEST(SettingsFileRead, VeryLongLastLineWithoutEndIsDropped) {
    SettingsFile file;
    CParam p;
    EXPECT_TRUE(file.ReadFromBytes(p, "nscan 3\r\n" + std::string(1000, 'z')));
    EXPECT_EQ(file.Lines().size(), 1u);
}

TEST(SettingsFileRead, AtMost256LinesAreKept) {
    std::string filler;
    for (int i = 0; i < 255; ++i) filler += "// filler\r\n";
    {
        SettingsFile file;
        CParam p;
        EXPECT_TRUE(file.ReadFromBytes(p, filler + "nscan 3\r\n"));  // line 256
        EXPECT_EQ(p.nscan, 3);
        EXPECT_EQ(file.Lines().size(), 256u);
    }
    {
        SettingsFile file;
        CParam p;
        EXPECT_FALSE(file.ReadFromBytes(p, filler + "// line 256\r\nnscan 3\r\n"));  // line 257
        EXPECT_EQ(p.nscan, 1);
        EXPECT_EQ(file.Lines().size(), 256u);
    }
}

TEST(SettingsFileRead, EmptyLinesCountTowardsTheTable) {
    std::string filler;
    for (int i = 0; i < 256; ++i) filler += "\r\n";
    SettingsFile file;
    CParam p;
    EXPECT_FALSE(file.ReadFromBytes(p, filler + "nscan 3\r\n"));
    EXPECT_EQ(p.nscan, 1);
}

// Lines from an earlier write are thrown away by the read, not merged with it.
TEST(SettingsFileRead, ReadingReplacesThePreviousLines) {
    SettingsFile file;
    CParam p;
    file.WriteToBytes(p);
    ASSERT_EQ(file.Lines().size(), 130u);
    file.ReadFromBytes(p, "nscan 3");
    EXPECT_EQ(file.Lines(), std::vector<std::string>{"nscan 3"});
}

// ---------------------------------------------------------------------------------------------
// Round trip

TEST(SettingsFileRoundTrip, DefaultFileReadsBackAsDefaults) {
    CParam written;
    SettingsFile file;
    const std::string bytes = file.WriteToBytes(written);
    CParam read;  // changed first, so that reading really has to restore the defaults
    read.nscan = 5;
    read.fring = 0.3f;
    read.dlymin = 0.7;
    read.blnkvers = "x";
    EXPECT_TRUE(file.ReadFromBytes(read, bytes));
    const CParam factory;
    for (const ParamKey* k : AllKeys()) {
        // dlymin is left out: its factory value is the float 0.1 widened to double, which differs
        // from the double 0.1 read back from "0.1".
        if (k->key == "dlymin") continue;
        EXPECT_TRUE(SameField(read, factory, *k)) << k->key;
    }
    // The single-precision 0.1 is written as 0.1 and comes back as the double 0.1.
    EXPECT_EQ(read.dlymin, 0.1);
    // Writing what was read must give the default bytes again, because the widened and the
    // read-back dlymin both print as "0.1".
    EXPECT_EQ(file.WriteToBytes(read), bytes);
}

// Compares a set read back from a file with the set that was written, skipping the given keys.
// Texts and integer types must match exactly.
void ExpectRoundTrip(const CParam& source, const CParam& read, const std::set<std::string_view>& skip) {
    for (const ParamKey* k : AllKeys()) {
        if (skip.count(k->key) != 0) continue;
        SCOPED_TRACE(std::string(k->key));
        std::visit(
            [&](auto f) {
                using T = std::remove_cvref_t<decltype(source.*f)>;
                if constexpr (std::is_same_v<T, float>) {
                    // A float is widened, printed with four significant digits and read back, so
                    // the expected value is FourDigits of the widened value, narrowed to float.
                    // The relative bound 5e-4 is the largest rounding error of four digits. A zero
                    // gives a zero bound, which FourDigits(0) meets exactly.
                    EXPECT_EQ(read.*f, static_cast<float>(FourDigits(source.*f)));
                    EXPECT_NEAR(read.*f, source.*f, 5e-4 * std::fabs(source.*f));
                } else if constexpr (std::is_same_v<T, double>) {
                    EXPECT_EQ(read.*f, FourDigits(source.*f));
                    EXPECT_NEAR(read.*f, source.*f, 5e-4 * std::fabs(source.*f));
                } else {
                    EXPECT_EQ(read.*f, source.*f);
                }
            },
            k->field);
    }
}

TEST(SettingsFileRoundTrip, BytesRestoreEverySetting) {
    const CParam source = Plausible();
    // WriteToBytes may cap the set it gets, so a copy is written and source stays unchanged for
    // the comparison.
    CParam copy = source;
    SettingsFile file;
    const std::string bytes = file.WriteToBytes(copy);
    CParam read;
    EXPECT_TRUE(file.ReadFromBytes(read, bytes));
    ExpectRoundTrip(source, read, {});
    // The floats really were changed by the four-digit format (the check above is not vacuous).
    EXPECT_NE(read.fring, source.fring);
    // A second write of what was read gives the same bytes.
    EXPECT_EQ(file.WriteToBytes(read), bytes);
}

TEST(SettingsFileRoundTrip, StampsRoundTrip) {
    // Each stamp is written alone in a default set and read back into a fresh one; the llg format
    // must restore every one exactly.
    for (int64_t stamp : {20141005123456LL, 20140630123456LL, 20141001000000LL, 20141231235959LL, 20150101000001LL,
                          19991231000000LL}) {
        CParam p;
        p.idnumbr = stamp;
        SettingsFile file;
        const std::string bytes = file.WriteToBytes(p);
        CParam read;
        EXPECT_TRUE(file.ReadFromBytes(read, bytes));
        EXPECT_EQ(read.idnumbr, stamp);
    }
}

// Save and Load go through a real file. Load then replaces the account texts, so those three keys
// are checked against the FixedSystemInfo values and an empty folder text instead.
TEST(SettingsFileRoundTrip, SaveAndLoad) {
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    CParam source = Plausible();
    CParam copy = source;
    SettingsFile writer;
    ASSERT_TRUE(writer.Save(copy, path).ok);
    CParam read;
    SettingsFile reader;
    EXPECT_TRUE(reader.Load(read, path, FixedSystemInfo(std::string("anna"), std::string("192.168.1.20"))));
    ExpectRoundTrip(source, read, {"usersave", "ipsavedaddr", "defdirectory"});
    EXPECT_EQ(read.usersave, "anna");
    EXPECT_EQ(read.ipsavedaddr, "192.168.1.20");
    EXPECT_EQ(read.defdirectory, "");
    // After Load, Lines() holds the 130 lines that were read from the file.
    EXPECT_EQ(reader.Lines().size(), 130u);
}

// ---------------------------------------------------------------------------------------------
// Load

TEST(SettingsFileLoad, RefreshesTheAccountValues) {
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    WriteFile(path, CrLf({"// Account Parameter", "usersave olduser", "ipsavedaddr 10.0.0.1", "idnumbr 201415123456",
                          "blnkvers Blinkvale II, Version 2.3.1", "defdirectory /home/olduser", "nscan 3"}));
    CParam p;
    SettingsFile file;
    EXPECT_TRUE(file.Load(p, path, FixedSystemInfo(std::string("anna"), std::string("192.168.1.20"))));
    EXPECT_EQ(p.usersave, "anna");
    EXPECT_EQ(p.ipsavedaddr, "192.168.1.20");
    EXPECT_EQ(p.usernow, "anna");
    EXPECT_EQ(p.ipaddr, "192.168.1.20");
    EXPECT_EQ(p.ipaddrlen, 12);
    EXPECT_EQ(p.defdirectory, "");
    EXPECT_EQ(p.idnumbr, 20141005123456LL);
    EXPECT_EQ(p.blnkvers, "Blinkvale II, Version 2.3.1");
    EXPECT_EQ(p.nscan, 3);
}

TEST(SettingsFileLoad, FallBackAccountValues) {
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    WriteFile(path, "usersave olduser\r\nipsavedaddr 10.0.0.1\r\n");
    CParam p;
    SettingsFile file;
    EXPECT_TRUE(file.Load(p, path, FixedSystemInfo(std::nullopt, std::nullopt)));
    EXPECT_EQ(p.usersave, "Not defined");
    EXPECT_EQ(p.ipsavedaddr, "127.0.0.1");
    EXPECT_EQ(p.usernow, "Not defined");
    EXPECT_EQ(p.ipaddr, "127.0.0.1");
    EXPECT_EQ(p.ipaddrlen, 9);
}

struct LangCase {
    const char* line;  // nullptr: no ilangge line
    // ilangge set before Load; it matters only when the file has no ilangge line.
    int before;
    // Expected ilangge after Load.
    int after;
};

void PrintTo(const LangCase& c, std::ostream* os) {
    *os << (c.line ? c.line : "(no ilangge line)") << ", before " << c.before;
}

class SettingsFileLoadIlangge : public ::testing::TestWithParam<LangCase> {};

// Load turns any ilangge above zero into 1 and any other value into 0, whether it came from the
// file or was already in the set. 7 and 2 give 1, and -3 gives 0. "+1" is not read, so the earlier
// 0 stays.
TEST_P(SettingsFileLoadIlangge, IsForcedToZeroOrOne) {
    const LangCase c = GetParam();
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    // The nscan line makes every file hold a known key, so Load returns true even without an
    // ilangge line.
    WriteFile(path, std::string("nscan 2\r\n") + (c.line ? std::string(c.line) + "\r\n" : std::string()));
    CParam p;
    p.ilangge = c.before;
    SettingsFile file;
    EXPECT_TRUE(file.Load(p, path, FixedSystemInfo(std::string("u"), std::string("1.2.3.4"))));
    EXPECT_EQ(p.ilangge, c.after);
}

INSTANTIATE_TEST_SUITE_P(SettingsFileLoad, SettingsFileLoadIlangge,
                         ::testing::Values(LangCase{"ilangge 7", 0, 1}, LangCase{"ilangge -3", 0, 0},
                                           LangCase{"ilangge 1", 0, 1}, LangCase{"ilangge 0", 1, 0},
                                           LangCase{"ilangge 2", 0, 1}, LangCase{nullptr, 5, 1},
                                           LangCase{nullptr, -5, 0}, LangCase{"ilangge +1", 0, 0}));

// A missing file makes Load return false, and every key keeps its factory value except the three
// changed by the account and language steps. defdirectory "/somewhere" is emptied, and ilangge 3
// becomes 1.
TEST(SettingsFileLoad, MissingFileKeepsDefaults) {
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    CParam p;
    p.defdirectory = "/somewhere";
    p.ilangge = 3;
    SettingsFile file;
    EXPECT_FALSE(file.Load(p, path, FixedSystemInfo(std::string("anna"), std::string("192.168.1.20"))));
    const CParam factory;
    for (const ParamKey* k : AllKeys()) {
        if (k->key == "usersave" || k->key == "ipsavedaddr" || k->key == "ilangge") continue;
        EXPECT_TRUE(SameField(p, factory, *k)) << k->key;
    }
    // Steps 5 to 8 happen whether or not the file existed.
    EXPECT_EQ(p.usersave, "anna");
    EXPECT_EQ(p.ipsavedaddr, "192.168.1.20");
    EXPECT_EQ(p.ipaddrlen, 12);
    EXPECT_EQ(p.defdirectory, "");
    EXPECT_EQ(p.ilangge, 1);
    EXPECT_TRUE(file.Lines().empty());
    EXPECT_FALSE(fs::exists(path)) << "reading must not create the file";
}

// Missing folders are handled like a missing file: Load returns false, keeps the defaults and
// still fills in the account values.
TEST(SettingsFileLoad, MissingFolderIsNoError) {
    CParam p;
    SettingsFile file;
    EXPECT_FALSE(file.Load(p, "/nonexistent-blinkvale-dir/sub/Blinkvale.ini",
                           FixedSystemInfo(std::string("anna"), std::string("192.168.1.20"))));
    EXPECT_EQ(p.usersave, "anna");
    EXPECT_EQ(p.nscan, 1);
}

// A file with no known key makes Load return false, but the account values are still filled in.
TEST(SettingsFileLoad, FileWithoutKeysIsFalse) {
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    WriteFile(path, "// CBlinkvale Parameter\r\n\r\nnothing here\r\n");
    CParam p;
    SettingsFile file;
    EXPECT_FALSE(file.Load(p, path, FixedSystemInfo(std::string("anna"), std::string("1.2.3.4"))));
    EXPECT_EQ(p.usersave, "anna");
}

// An empty file makes Load return false as well, and the address still comes from the system info.
TEST(SettingsFileLoad, EmptyFileIsFalse) {
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    WriteFile(path, "");
    CParam p;
    SettingsFile file;
    EXPECT_FALSE(file.Load(p, path, FixedSystemInfo(std::string("anna"), std::string("1.2.3.4"))));
    EXPECT_EQ(p.ipsavedaddr, "1.2.3.4");
}

// A path naming a folder cannot be read as a file. Load returns false and still sets the account
// values.
TEST(SettingsFileLoad, DirectoryInsteadOfFileIsFalse) {
    TempDir dir;
    CParam p;
    SettingsFile file;
    EXPECT_FALSE(file.Load(p, dir.path(), FixedSystemInfo(std::string("anna"), std::string("1.2.3.4"))));
    EXPECT_EQ(p.usersave, "anna");
}

TEST(SettingsFileLoad, AllCapsApply) {
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    WriteFile(path, CrLf({"nscan 25", "icolset 9", "iflashwidth2 99", "ncrcol 80"}));
    CParam p;
    SettingsFile file;
    EXPECT_TRUE(file.Load(p, path, FixedSystemInfo(std::string("anna"), std::string("1.2.3.4"))));
    EXPECT_EQ(p.nscan, 10);
    EXPECT_EQ(p.icolset, 4);
    EXPECT_EQ(p.iflashwidth2, 40);
    EXPECT_EQ(p.ncrcol, 50);
}

// ---------------------------------------------------------------------------------------------
// Save

TEST(SettingsFileSave, WritesTheFileAndLeavesNoTemporaryFile) {
    // Save writes the bytes WriteToBytes gives for the same set. The only other entry left in the
    // folder is the lock file ".Blinkvale.ini.lock", so no temporary file remains.
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    CParam p = Plausible();
    CParam copy = p;
    SettingsFile file;
    const Status s = file.Save(p, path);
    EXPECT_TRUE(s.ok) << s.message;
    // A fresh SettingsFile formats copy, the uncapped set, because Save may have capped p.
    EXPECT_EQ(ReadFile(path), SettingsFile().WriteToBytes(copy));
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"Blinkvale.ini", ".Blinkvale.ini.lock"}));
    EXPECT_EQ(file.Lines().size(), 130u);
}

// The old 100000-byte file is far longer than the new one, so any leftover byte past the new
// content would show. The second save runs with the lock file already present.
TEST(SettingsFileSave, ReplacesAnOldLongerFileCompletely) {
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    WriteFile(path, std::string(100000, '#'));
    CParam p;
    SettingsFile file;
    ASSERT_TRUE(file.Save(p, path).ok);
    EXPECT_EQ(ReadFile(path), CrLf(kDefaultFileLines));
    ASSERT_TRUE(file.Save(p, path).ok);
    EXPECT_EQ(ReadFile(path), CrLf(kDefaultFileLines));
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"Blinkvale.ini", ".Blinkvale.ini.lock"}));
}

// As with WriteToBytes, the file gets the value as it was (25), and the set in memory is capped to
// 10 afterwards.
TEST(SettingsFileSave, CapsApplyToTheSavedSet) {
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    CParam p;
    p.nscan = 25;
    SettingsFile file;
    ASSERT_TRUE(file.Save(p, path).ok);
    EXPECT_NE(ReadFile(path).find("\r\nnscan 25\r\n"), std::string::npos);
    EXPECT_EQ(p.nscan, 10);
}

// Saves a default set to a path that cannot be written and checks the status. It must not be ok,
// its message must start with the program's line and go on with more text, and its title must be
// "Warning".
void ExpectSaveFailure(const std::string& path) {
    CParam p;
    SettingsFile file;
    const Status s = file.Save(p, path);
    EXPECT_FALSE(s.ok);
    // The program's message, then the system's reason.
    const std::string head = "INI-File " + path + " could not be saved!\n";
    EXPECT_EQ(s.message.substr(0, head.size()), head);
    EXPECT_GT(s.message.size(), head.size());
    EXPECT_EQ(s.title, "Warning");
}

// Save does not create missing folders (EnsureParentDirectory is the call that does). Neither the
// file nor a lock file is left behind.
TEST(SettingsFileSave, NonexistentFolderFails) {
    TempDir dir;
    const std::string path = dir.File("missing/sub/Blinkvale.ini");
    ExpectSaveFailure(path);
    EXPECT_FALSE(fs::exists(dir.File("missing"))) << "Save must not create folders";
    EXPECT_TRUE(dir.Entries().empty());
}

// A regular file where a folder should be makes the save fail, and that file stays the folder's
// only entry.
TEST(SettingsFileSave, FileInPlaceOfTheFolderFails) {
    TempDir dir;
    WriteFile(dir.File("plainfile"), "x");
    ExpectSaveFailure(dir.File("plainfile/Blinkvale.ini"));
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"plainfile"});
}

// The lock file beside the target can be made here, so it stays, but the folder carrying the
// file's name is not replaced.
TEST(SettingsFileSave, DirectoryInPlaceOfTheFileFailsWithoutLeftovers) {
    TempDir dir;
    fs::create_directory(dir.File("Blinkvale.ini"));
    ExpectSaveFailure(dir.File("Blinkvale.ini"));
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"Blinkvale.ini", ".Blinkvale.ini.lock"}));
    EXPECT_TRUE(fs::is_directory(dir.File("Blinkvale.ini")));
}

// A file that is there but could not be read holds settings the program never saw: a later save
// must not replace it with the defaults. A link to a file not made yet is merely missing.
TEST(SettingsFileSave, AFileThatCouldNotBeReadIsLeftAsItIs) {
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    {
        // The inner block closes the stream, so its bytes are on disk before the file is enlarged.
        std::ofstream big(path, std::ios::binary);
        big << "fscreen 17\r\n";
    }
    // 16u << 20 is 16 MiB. One byte more makes the file too big to load, and resize_file fills the
    // added bytes with zeros.
    fs::resize_file(path, (16u << 20) + 1);  // beyond what a settings file may be
    CParam p;
    SettingsFile file;
    EXPECT_FALSE(file.Load(p, path, FixedSystemInfo(std::string("anna"), std::string("1.2.3.4"))));
    // LoadError names the path of the file that could not be read.
    EXPECT_NE(file.LoadError().find(path), std::string::npos) << file.LoadError();
    p.fdisthead = 33;
    // Save refuses to overwrite that file even though the set now differs. Its size and its first
    // 12 bytes, "fscreen 17" with CR LF, stay the same.
    const Status s = file.Save(p, path);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find("could not be read, so it is left as it is"), std::string::npos) << s.message;
    EXPECT_EQ(fs::file_size(path), (16u << 20) + 1);
    EXPECT_EQ(ReadFile(path).substr(0, 12), "fscreen 17\r\n");

    const std::string link = dir.File("linked.ini");
    // A link to a file that does not exist yet counts as a missing file. Load reports no error,
    // and Save writes through the link, creating the target as a regular file.
    fs::create_symlink(dir.File("target.ini"), link);
    SettingsFile linked;
    linked.Load(p, link, FixedSystemInfo(std::string("anna"), std::string("1.2.3.4")));
    EXPECT_TRUE(linked.LoadError().empty()) << linked.LoadError();
    EXPECT_TRUE(linked.Save(p, link).ok);
    EXPECT_TRUE(fs::is_regular_file(dir.File("target.ini")));
}

TEST(SettingsFileSave, UnwritableFolderFailsAndKeepsTheOldFile) {
    // root can write into a folder whose mode is 0555, so the failure would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
    TempDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    WriteFile(path, "nscan 3\r\n");
    // The folder is made read-only, so neither a temporary file nor a lock file can be made there.
    // The mode goes back to 0755 before the checks, which then find the old file unchanged and as
    // the only entry.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    ExpectSaveFailure(path);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(ReadFile(path), "nscan 3\r\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"Blinkvale.ini"});
}

TEST(SettingsFileSave, UnwritableSystemFolderFails) {
    // /proc refuses new files even for root.
    if (!fs::is_directory("/proc/self")) GTEST_SKIP() << "no /proc";
    // /proc exists as a folder, but a new file there cannot be created.
    ExpectSaveFailure("/proc/Blinkvale.ini");
}

// ---------------------------------------------------------------------------------------------
// Location

TEST(SettingsLocation, ConfigDirOverridesEverything) {
    // BLINKVALE_CONFIG_DIR wins even over a portable Blinkvale.ini beside the program and over
    // XDG_CONFIG_HOME.
    TempDir prog;
    WriteFile(prog.File("Blinkvale.ini"), "");  // a portable installation would be used otherwise
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::string("/tmp/bv-config"));
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string("/tmp/bv-xdg"));
    // The program directory is passed with a trailing slash, as ProgramDirectory returns it.
    EXPECT_EQ(SettingsFilePath(prog.path() + "/"), "/tmp/bv-config/Blinkvale.ini");
}

// A trailing slash in the variable does not give a double slash. The program directory can be
// empty, because the variable alone decides.
TEST(SettingsLocation, ConfigDirWithTrailingSlash) {
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::string("/tmp/bv-config/"));
    EXPECT_EQ(SettingsFilePath(""), "/tmp/bv-config/Blinkvale.ini");
}

// Without the config variable, a writable Blinkvale.ini beside the program is used. The program
// directory works with or without its trailing slash.
TEST(SettingsLocation, PortableWhenAWritableFileIsBesideTheProgram) {
    TempDir prog;
    WriteFile(prog.File("Blinkvale.ini"), "");
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string("/tmp/bv-xdg"));
    EXPECT_EQ(SettingsFilePath(prog.path() + "/"), prog.path() + "/Blinkvale.ini");
    EXPECT_EQ(SettingsFilePath(prog.path()), prog.path() + "/Blinkvale.ini");
}

// Without that file, the XDG folder is used with a Blinkvale subfolder added.
TEST(SettingsLocation, NotPortableWithoutTheFile) {
    TempDir prog;
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string("/tmp/bv-xdg"));
    EXPECT_EQ(SettingsFilePath(prog.path() + "/"), "/tmp/bv-xdg/Blinkvale/Blinkvale.ini");
}

// A read-only file beside the program is not used as the portable file; the XDG path is chosen
// instead.
TEST(SettingsLocation, NotPortableWhenTheFileIsReadOnly) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    TempDir prog;
    WriteFile(prog.File("Blinkvale.ini"), "");
    ASSERT_EQ(::chmod(prog.File("Blinkvale.ini").c_str(), 0444), 0);
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string("/tmp/bv-xdg"));
    EXPECT_EQ(SettingsFilePath(prog.path() + "/"), "/tmp/bv-xdg/Blinkvale/Blinkvale.ini");
}

// With an empty program directory, no portable file can be found, so the XDG folder decides.
TEST(SettingsLocation, XdgConfigHome) {
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string("/tmp/bv-xdg"));
    EXPECT_EQ(SettingsFilePath(""), "/tmp/bv-xdg/Blinkvale/Blinkvale.ini");
}

// The trailing slash in XDG_CONFIG_HOME is dropped before the subfolder is added.
TEST(SettingsLocation, XdgConfigHomeWithTrailingSlash) {
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string("/tmp/bv-xdg/"));
    EXPECT_EQ(SettingsFilePath(""), "/tmp/bv-xdg/Blinkvale/Blinkvale.ini");
}

// With neither variable set, the folder is HOME/.config/Blinkvale.
TEST(SettingsLocation, DefaultIsDotConfigInHome) {
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::string("/tmp/bv-home"));
    EXPECT_EQ(SettingsFilePath(""), "/tmp/bv-home/.config/Blinkvale/Blinkvale.ini");
}

// Empty variables are treated as unset and fall through to HOME.
TEST(SettingsLocation, EmptyVariablesCountAsUnset) {
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::string(""));
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string(""));
    ScopedEnv home("HOME", std::string("/tmp/bv-home"));
    EXPECT_EQ(SettingsFilePath(""), "/tmp/bv-home/.config/Blinkvale/Blinkvale.ini");
}

TEST(SettingsLocation, RelativeXdgConfigHomeIsIgnored) {
    // The XDG base-directory rules: a relative path in XDG_CONFIG_HOME is invalid and ignored.
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::nullopt);
    // "relative/cfg" is skipped, so the HOME fallback applies.
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string("relative/cfg"));
    ScopedEnv home("HOME", std::string("/tmp/bv-home"));
    EXPECT_EQ(SettingsFilePath(""), "/tmp/bv-home/.config/Blinkvale/Blinkvale.ini");
}

// Checks ScopedEnv itself. Inside the block the variable has the new value; afterwards it is back
// as before, including being unset.
TEST(SettingsLocation, EnvironmentIsRestored) {
    const char* before = std::getenv("BLINKVALE_CONFIG_DIR");
    // Copied at once, because the getenv pointer may not survive the setenv inside the block.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    {
        ScopedEnv cfg("BLINKVALE_CONFIG_DIR", std::string("/tmp/other"));
        EXPECT_STREQ(std::getenv("BLINKVALE_CONFIG_DIR"), "/tmp/other");
    }
    const char* after = std::getenv("BLINKVALE_CONFIG_DIR");
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, saved);
}

// With the real program directory, SettingsFilePath still picks the config folder, and a save and
// load through that path carry nscan 4 across.
TEST(SettingsLocation, ConfigDirIsUsedByLoadAndSave) {
    TempDir dir;
    ScopedEnv cfg("BLINKVALE_CONFIG_DIR", dir.path());
    const std::string path = SettingsFilePath(ProgramDirectory());
    EXPECT_EQ(path, dir.path() + "/Blinkvale.ini");
    CParam p;
    p.nscan = 4;
    SettingsFile file;
    ASSERT_TRUE(file.Save(p, path).ok);
    CParam q;
    EXPECT_TRUE(file.Load(q, path, FixedSystemInfo(std::string("a"), std::string("1.2.3.4"))));
    EXPECT_EQ(q.nscan, 4);
}

// ProgramDirectory must return an existing folder ending in "/", the form the location tests pass
// to SettingsFilePath.
TEST(SettingsLocation, ProgramDirectoryEndsWithSlash) {
    const std::string dir = ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(fs::is_directory(dir));
}

// EnsureParentDirectory makes every missing folder up to the file's parent but not the file
// itself. A second call on folders that already exist still succeeds.
TEST(SettingsLocation, EnsureParentDirectoryCreatesTheFolders) {
    TempDir dir;
    const std::string path = dir.File("a/b/c/Blinkvale.ini");
    EXPECT_TRUE(EnsureParentDirectory(path));
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/c")));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(EnsureParentDirectory(path));  // already there
}

// A regular file in the path stops folder creation, and the call returns false.
TEST(SettingsLocation, EnsureParentDirectoryFailsBehindAFile) {
    TempDir dir;
    WriteFile(dir.File("plain"), "x");
    EXPECT_FALSE(EnsureParentDirectory(dir.File("plain/sub/Blinkvale.ini")));
}

}  // namespace
}  // namespace bv

