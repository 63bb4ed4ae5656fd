// Tests of the parameter set: factory defaults, the key table, the assignment,
// CopySettings, ReadAccountData and the strict KEY=VALUE assignment of the command line.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <type_traits>
#include <variant>
#include <string>
#include <string_view>
#include <vector>

#include "params/FieldRules.h"
#include "params/Param.h"
#include "params/ParamAssign.h"
#include "params/ParamKeys.h"
#include "platform/SystemInfo.h"

namespace bv {
namespace {

using K = KeyType;

// ---------------------------------------------------------------------------------------------
// Helpers working on the key table, so that every keyed field is reached by its name.

// The fields without a settings-file key, by name.
const ParamKey* UnkeyedField(std::string_view name) {
    // Linear search by exact name; nullptr means the name is not among the unkeyed fields.
    for (const ParamKey& k : UnkeyedParamFields()) {
        if (k.key == name) return &k;
    }
    return nullptr;
}

// Settings keys are tried first, then unkeyed fields. On a miss it records a non-fatal failure and
// returns a static entry bound to reserved0, so the caller's loop keeps running and reports every
// bad name instead of stopping.
const ParamKey& AnyField(std::string_view name) {
    if (const ParamKey* k = FindSettingsKey(name)) return *k;
    if (const ParamKey* k = UnkeyedField(name)) return *k;
    ADD_FAILURE() << "no field " << name;
    static const ParamKey dummy{"", K::Int, &CParam::reserved0};
    return dummy;
}

// std::visit picks the member pointer's real type, so the comparison uses that type's own ==,
// exact for floats and doubles and by content for strings.
bool SameField(const CParam& a, const CParam& b, const ParamKey& k) {
    return std::visit([&](auto f) { return a.*f == b.*f; }, k.field);
}

// Flattens the groups into one list in table order; the key-table tests expect 115 entries.
std::vector<const ParamKey*> AllKeys() {
    std::vector<const ParamKey*> keys;
    for (const ParamGroup& g : SettingsGroups()) {
        for (const ParamKey& k : g.keys) keys.push_back(&k);
    }
    return keys;
}

// Gives every field of `p` a value that differs from the factory default (and from any other
// salt), including the fields without a key, the reserved block and the bookkeeping texts.
void Perturb(CParam& p, int salt) {
    // Strings get "text", the salt and the key name, so no two fields or salts share a text.
    // uint8_t fields flip between 0 and 1 without using the salt. Floating fields gain 1.25 + salt
    // and other numbers 3 + salt, e.g. nscan 1 becomes 5 with salt 1.
    auto perturbField = [&](const ParamKey& k) {
        std::visit(
            [&](auto f) {
                using T = std::remove_reference_t<decltype(p.*f)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    p.*f = "text" + std::to_string(salt) + std::string(k.key);
                } else if constexpr (std::is_same_v<T, uint8_t>) {
                    p.*f = static_cast<uint8_t>(1 - p.*f);
                } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                    p.*f = p.*f + static_cast<T>(1.25 + salt);
                } else {
                    p.*f = p.*f + static_cast<T>(3 + salt);
                }
            },
            k.field);
    };
    // Both keyed and unkeyed fields are perturbed, so a copy that skips either kind shows up as a
    // mismatch.
    for (const ParamKey* k : AllKeys()) perturbField(*k);
    for (const ParamKey& k : UnkeyedParamFields()) perturbField(k);
    // The reserved and bookkeeping members are outside the key table, so they are changed here by
    // hand.
    p.reserved0 += 11 + salt;
    p.reserved12 += 13 + salt;
    p.progdir = "/opt/blinkvale" + std::to_string(salt) + "/";
    p.reserved64 = 1234 + salt;
    // Each reserved byte block gets a fill value offset by the salt, so a test can tell which
    // set's block a CParam holds.
    p.reservedDoubles.fill(static_cast<uint8_t>(0x11 + salt));
    p.reservedFloats.fill(static_cast<uint8_t>(0x22 + salt));
    p.reservedInts.fill(static_cast<uint8_t>(0x33 + salt));
    p.reservedQuads.fill(static_cast<uint8_t>(0x44 + salt));
    p.reservedBytes.fill(static_cast<uint8_t>(0x55 + salt));
}

// A copy of everything, the fields the assignment leaves out included.
CParam Clone(const CParam& p) {
    // The copy constructor leaves ipaddrlen and the reserved blocks at their constructor values,
    // as CopyConstructorLeavesReservedBlockAtConstructorValues shows, so they are copied one by
    // one to make a full snapshot.
    CParam c = p;
    c.ipaddrlen = p.ipaddrlen;
    c.reserved64 = p.reserved64;
    c.reservedDoubles = p.reservedDoubles;
    c.reservedFloats = p.reservedFloats;
    c.reservedInts = p.reservedInts;
    c.reservedQuads = p.reservedQuads;
    c.reservedBytes = p.reservedBytes;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Factory defaults

TEST(ParamTestDefaults, GeneralGroup) {
    // Floats are compared with float literals such as 0.8f; comparing with a double literal would
    // fail because the widened float differs from the double.
    const CParam p;
    EXPECT_EQ(p.reserved0, 0);
    EXPECT_EQ(p.imeasurs, 0);
    EXPECT_EQ(p.imeassav, 0);
    EXPECT_EQ(p.reserved12, 0);
    EXPECT_EQ(p.ilangge, 0);
    EXPECT_EQ(p.iencrypt, 0);
    EXPECT_EQ(p.isesspwd, 0);
    EXPECT_EQ(p.nflashy, 2);
    EXPECT_EQ(p.nflashx, 0);
    EXPECT_EQ(p.nscan, 1);
    EXPECT_EQ(p.njump, 0);
    EXPECT_EQ(p.dyntidf, 800);
    EXPECT_EQ(p.iseptime, 800);
    EXPECT_EQ(p.ftimemax, 5.0f);
    EXPECT_EQ(p.integr, 1);
    EXPECT_EQ(p.isense, 1);
    EXPECT_EQ(p.fring, 0.8f);
    EXPECT_EQ(p.iautomode, 0);
    EXPECT_EQ(p.idynmode, 1);
    EXPECT_EQ(p.iautogrid, 1);
    EXPECT_EQ(p.irepeatm, 1);
    EXPECT_EQ(p.fasp, 0.6f);
    EXPECT_EQ(p.ffszlrg, 0.04f);
    EXPECT_EQ(p.ffszsml, 0.03f);
    EXPECT_EQ(p.ffsztit, 0.06f);
}

TEST(ParamTestDefaults, GraficsGroup) {
    const CParam p;
    EXPECT_EQ(p.colflg, 1);
    EXPECT_EQ(p.circflg, 1);
    EXPECT_EQ(p.ifntsz, 20);
    EXPECT_EQ(p.ilegxpos, 82);
    EXPECT_EQ(p.ilegypos, 80);
    EXPECT_EQ(p.ucolcirc, 0xFF4040u);
}

TEST(ParamTestDefaults, DenseGroup) {
    const CParam p;
    EXPECT_EQ(p.interopt, 1);
    EXPECT_EQ(p.fborder, 0.12f);
    EXPECT_EQ(p.fmovleft, 0.1f);
    EXPECT_EQ(p.scale, 0.1);
    EXPECT_EQ(p.dlegposl, 0.16);
    EXPECT_EQ(p.dlegposr, 0.04);
    EXPECT_EQ(p.ilegsteps, 8);
    EXPECT_EQ(p.ftextshft, 1.2f);
    EXPECT_EQ(p.fprtborder, 0.1f);
    EXPECT_EQ(p.blegflg, 1);
    EXPECT_EQ(p.banonym, 0);
    EXPECT_EQ(p.bcommnt, 0);
    EXPECT_EQ(p.bflshprt, 1);
    EXPECT_EQ(p.irespjmode, 1);
}

TEST(ParamTestDefaults, RawdataGroup) {
    const CParam p;
    EXPECT_EQ(p.dreactime, 0.14);
    EXPECT_EQ(p.dtgate, 0.95);
    EXPECT_EQ(p.windisc, 3.0);
    EXPECT_EQ(p.imaxdly, 9999);
    EXPECT_EQ(p.proc_freq, 3500000.0);
}

TEST(ParamTestDefaults, FlashGroup) {
    const CParam p;
    EXPECT_EQ(p.ncrcol, 15);
    EXPECT_EQ(p.ucolfoc, 0x00FFFFu);
    EXPECT_EQ(p.ucoldep, 0xFF7F00u);
    EXPECT_EQ(p.d2pifac, 1.0);
    EXPECT_EQ(p.focsz, 0.1f);
    EXPECT_EQ(p.focdiv, 2.0f);
    EXPECT_EQ(p.mfsize, 36);
    EXPECT_EQ(p.icynflg, 1);
    EXPECT_EQ(p.irotflg, 1);
    EXPECT_EQ(p.idirshrk, 1);
    EXPECT_EQ(p.fticksz, 0.0f);
    EXPECT_EQ(p.ifoclinewidth, 0);
    EXPECT_EQ(p.mtimcirc, 50);
    EXPECT_EQ(p.lfltime, 50);
    EXPECT_EQ(p.dvari, 0.2);
    EXPECT_EQ(p.dvarf, 0.6);
    EXPECT_EQ(p.dvaro, 0.2);
    EXPECT_EQ(p.isphere, 0);
    EXPECT_EQ(p.fdisthead, 20.0f);
    EXPECT_EQ(p.fscreen, 20.0f);
    EXPECT_EQ(p.fpixpcm, 1.0f);
    EXPECT_EQ(p.fshrink, 1.0f);
    EXPECT_EQ(p.crssdf, 0.01f);
    EXPECT_EQ(p.crsused, 0.01f);
    EXPECT_EQ(p.fbright, 1.0f);
    EXPECT_EQ(p.crsmax, 0.1f);
    EXPECT_EQ(p.crsmin, 0.002f);
    EXPECT_EQ(p.fcrsinc, 1.5f);
    EXPECT_EQ(p.fcrsure, 1.9f);
    EXPECT_EQ(p.icrsmax, 12);
    EXPECT_EQ(p.icrsmin, 5);
    EXPECT_EQ(p.icrsperi, 0);
    EXPECT_EQ(p.fcrpera, 3.0f);
    EXPECT_EQ(p.fcrperb, 0.0f);
    EXPECT_EQ(p.fcrperc, 1.0f);
    EXPECT_EQ(p.dlymax, 1.0);
    EXPECT_EQ(p.fsecure, 1.9f);
    EXPECT_EQ(p.fdycrsmax, 0.2f);
    EXPECT_EQ(p.fdycrsmin, 0.002f);
    EXPECT_EQ(p.fdynbrmin, 0.2f);
    EXPECT_EQ(p.lfldytime, 1200);
    EXPECT_EQ(p.idynupd, 50);
    EXPECT_EQ(p.fldynnorm, 0.0f);
    EXPECT_EQ(p.fdynjump, 0.25f);
    EXPECT_EQ(p.icolset, 0);
}

// dlymin is a double but its default is the float 0.1f widened, 0.10000000149011612, not the
// double 0.1; an assigned "dlymin=0.1" does give the exact double.
TEST(ParamTestDefaults, DlyminIsSinglePrecisionWidened) {
    const CParam p;
    EXPECT_EQ(p.dlymin, static_cast<double>(0.1f));
    EXPECT_EQ(p.dlymin, 0.10000000149011612);
    EXPECT_NE(p.dlymin, 0.1);
}

TEST(ParamTestDefaults, SinglePrecisionFieldsAreNotTheDoubleValues) {
    const CParam p;
    // fring is the single-precision 0.8: widened it is not the double 0.8.
    EXPECT_NE(static_cast<double>(p.fring), 0.8);
    EXPECT_EQ(static_cast<double>(p.fring), static_cast<double>(0.8f));
}

TEST(ParamTestDefaults, ColourSets) {
    const CParam p;
    // Set 1: white on black, width 1.
    EXPECT_EQ(p.ucolflash1, 0xFFFFFFu);
    EXPECT_EQ(p.ucolbackg1, 0x000000u);
    EXPECT_EQ(p.iflashwidth1, 1);
    // Set 2: yellow on blue, width 2 (0x00BBGGRR: yellow = 0x00FFFF, blue = 0xFF0000).
    EXPECT_EQ(p.ucolflash2, 0x00FFFFu);
    EXPECT_EQ(p.ucolbackg2, 0xFF0000u);
    EXPECT_EQ(p.iflashwidth2, 2);
    // Set 3: red flash on green, width 2.
    EXPECT_EQ(p.ucolflash3, 0x0000FFu);
    EXPECT_EQ(p.ucolbackg3, 0x00FF00u);
    EXPECT_EQ(p.iflashwidth3, 2);
    // Set 4: white on black, width 1.
    EXPECT_EQ(p.ucolflash4, 0xFFFFFFu);
    EXPECT_EQ(p.ucolbackg4, 0x000000u);
    EXPECT_EQ(p.iflashwidth4, 1);
}

// Apart from infovers, 100, the whole reserved block and every account text start zero or empty;
// progdir stays empty until something else sets it.
TEST(ParamTestDefaults, ReservedBlockAndAccount) {
    const CParam p;
    EXPECT_EQ(p.reserved64, 0);
    for (uint8_t b : p.reservedDoubles) EXPECT_EQ(b, 0);
    for (uint8_t b : p.reservedFloats) EXPECT_EQ(b, 0);
    for (uint8_t b : p.reservedInts) EXPECT_EQ(b, 0);
    for (uint8_t b : p.reservedQuads) EXPECT_EQ(b, 0);
    for (uint8_t b : p.reservedBytes) EXPECT_EQ(b, 0);
    EXPECT_EQ(p.usersave, "");
    EXPECT_EQ(p.ipsavedaddr, "");
    EXPECT_EQ(p.idnumbr, 0);
    EXPECT_EQ(p.blnkvers, "");
    EXPECT_EQ(p.infovers, 100);
    EXPECT_EQ(p.defdirectory, "");
    EXPECT_EQ(p.progdir, "");  // not set by the constructor
    EXPECT_EQ(p.comment, "");
    EXPECT_EQ(p.usernow, "");
    EXPECT_EQ(p.ipaddr, "");
}

TEST(ParamTestDefaults, TwoConstructedSetsAreEqual) {
    // Two fresh sets must compare equal, so CParam's == must not depend on anything that differs
    // between instances.
    const CParam a;
    const CParam b;
    EXPECT_TRUE(a == b);
}

// ---------------------------------------------------------------------------------------------
// The key table of the settings file

struct GroupExpectation {
    // Group header text as it appears in the settings file.
    std::string_view comment;
    // Keys in file order; Chr keys carry their text capacity in bytes as the fourth member.
    std::vector<ParamKey> keys;
};

// Spells out the whole table by hand so that any change of name, order, type, bound member or
// capacity breaks a test.
std::vector<GroupExpectation> ExpectedGroups() {
    return {
        {"// CBlinkvale Parameter",
         {
             {"imeasurs", K::Int, &CParam::imeasurs},   {"imeassav", K::Int, &CParam::imeassav},
             {"ilangge", K::Int, &CParam::ilangge},     {"iencrypt", K::Int, &CParam::iencrypt},
             {"isesspwd", K::Int, &CParam::isesspwd},   {"nflashy", K::Int, &CParam::nflashy},
             {"nscan", K::Int, &CParam::nscan},         {"njump", K::Int, &CParam::njump},
             {"dyntidf", K::Int, &CParam::dyntidf},     {"ftimemax", K::Flt, &CParam::ftimemax},
             {"integr", K::Int, &CParam::integr},       {"isense", K::Int, &CParam::isense},
             {"fring", K::Flt, &CParam::fring},         {"iautomode", K::Int, &CParam::iautomode},
             {"idynmode", K::Int, &CParam::idynmode},   {"iautogrid", K::Int, &CParam::iautogrid},
             {"irepeatm", K::Int, &CParam::irepeatm},   {"fasp", K::Flt, &CParam::fasp},
             {"ffszlrg", K::Flt, &CParam::ffszlrg},     {"ffszsml", K::Flt, &CParam::ffszsml},
             {"ffsztit", K::Flt, &CParam::ffsztit},
         }},
        {"// CGrafics Parameter",
         {
             {"colflg", K::Int, &CParam::colflg},
             {"circflg", K::Int, &CParam::circflg},
             {"ifntsz", K::Int, &CParam::ifntsz},
             {"ilegxpos", K::Int, &CParam::ilegxpos},
             {"ilegypos", K::Int, &CParam::ilegypos},
             {"ucolcirc", K::Ulg, &CParam::ucolcirc},
         }},
        {"// CDense Parameter",
         {
             {"interopt", K::Int, &CParam::interopt},
             {"fborder", K::Flt, &CParam::fborder},
             {"fmovleft", K::Flt, &CParam::fmovleft},
             {"scale", K::Dbl, &CParam::scale},
             {"dlegposl", K::Dbl, &CParam::dlegposl},
             {"dlegposr", K::Dbl, &CParam::dlegposr},
             {"ilegsteps", K::Int, &CParam::ilegsteps},
             {"ftextshft", K::Flt, &CParam::ftextshft},
             {"fprtborder", K::Flt, &CParam::fprtborder},
             {"blegflg", K::Bol, &CParam::blegflg},
             {"banonym", K::Bol, &CParam::banonym},
             {"bcommnt", K::Bol, &CParam::bcommnt},
             {"bflshprt", K::Bol, &CParam::bflshprt},
             {"irespjmode", K::Int, &CParam::irespjmode},
         }},
        {"// CRawdata Parameter",
         {
             {"dreactime", K::Dbl, &CParam::dreactime},
             {"dtgate", K::Dbl, &CParam::dtgate},
             {"windisc", K::Dbl, &CParam::windisc},
             {"imaxdly", K::Int, &CParam::imaxdly},
             {"proc_freq", K::Dbl, &CParam::proc_freq},
         }},
        {"// CFlash Parameter",
         {
             {"ncrcol", K::Int, &CParam::ncrcol},
             {"ucolfoc", K::Ulg, &CParam::ucolfoc},
             {"ucoldep", K::Ulg, &CParam::ucoldep},
             {"d2pifac", K::Dbl, &CParam::d2pifac},
             {"focsz", K::Flt, &CParam::focsz},
             {"focdiv", K::Flt, &CParam::focdiv},
             {"mfsize", K::Int, &CParam::mfsize},
             {"icynflg", K::Int, &CParam::icynflg},
             {"irotflg", K::Int, &CParam::irotflg},
             {"idirshrk", K::Int, &CParam::idirshrk},
             {"fticksz", K::Flt, &CParam::fticksz},
             {"ifoclinewidth", K::Int, &CParam::ifoclinewidth},
             {"mtimcirc", K::Int, &CParam::mtimcirc},
             {"lfltime", K::Lng, &CParam::lfltime},
             {"dvari", K::Dbl, &CParam::dvari},
             {"dvarf", K::Dbl, &CParam::dvarf},
             {"dvaro", K::Dbl, &CParam::dvaro},
             {"isphere", K::Int, &CParam::isphere},
             {"fdisthead", K::Flt, &CParam::fdisthead},
             {"fscreen", K::Flt, &CParam::fscreen},
             {"fpixpcm", K::Flt, &CParam::fpixpcm},
             {"fshrink", K::Flt, &CParam::fshrink},
             {"crssdf", K::Flt, &CParam::crssdf},
             {"fbright", K::Flt, &CParam::fbright},
             {"crsmax", K::Flt, &CParam::crsmax},
             {"crsmin", K::Flt, &CParam::crsmin},
             {"fcrsinc", K::Flt, &CParam::fcrsinc},
             {"fcrsure", K::Flt, &CParam::fcrsure},
             {"icrsmax", K::Int, &CParam::icrsmax},
             {"icrsmin", K::Int, &CParam::icrsmin},
             {"icrsperi", K::Int, &CParam::icrsperi},
             {"fcrpera", K::Flt, &CParam::fcrpera},
             {"fcrperb", K::Flt, &CParam::fcrperb},
             {"fcrperc", K::Flt, &CParam::fcrperc},
             {"dlymax", K::Dbl, &CParam::dlymax},
             {"dlymin", K::Dbl, &CParam::dlymin},
             {"fsecure", K::Flt, &CParam::fsecure},
             {"fdycrsmax", K::Flt, &CParam::fdycrsmax},
             {"fdycrsmin", K::Flt, &CParam::fdycrsmin},
             {"fdynbrmin", K::Flt, &CParam::fdynbrmin},
             {"lfldytime", K::Lng, &CParam::lfldytime},
             {"idynupd", K::Int, &CParam::idynupd},
             {"fldynnorm", K::Flt, &CParam::fldynnorm},
             {"fdynjump", K::Flt, &CParam::fdynjump},
             {"icolset", K::Int, &CParam::icolset},
             {"ucolflash1", K::Ulg, &CParam::ucolflash1},
             {"ucolbackg1", K::Ulg, &CParam::ucolbackg1},
             {"iflashwidth1", K::Int, &CParam::iflashwidth1},
             {"ucolflash2", K::Ulg, &CParam::ucolflash2},
             {"ucolbackg2", K::Ulg, &CParam::ucolbackg2},
             {"iflashwidth2", K::Int, &CParam::iflashwidth2},
             {"ucolflash3", K::Ulg, &CParam::ucolflash3},
             {"ucolbackg3", K::Ulg, &CParam::ucolbackg3},
             {"iflashwidth3", K::Int, &CParam::iflashwidth3},
             {"ucolflash4", K::Ulg, &CParam::ucolflash4},
             {"ucolbackg4", K::Ulg, &CParam::ucolbackg4},
             {"iflashwidth4", K::Int, &CParam::iflashwidth4},
         }},
        {"// Reliability Parameter",
         {
             {"icatch", K::Int, &CParam::icatch},
             {"fcatchbs", K::Flt, &CParam::fcatchbs},
             {"fcatchfp", K::Flt, &CParam::fcatchfp},
             {"fcatchfn", K::Flt, &CParam::fcatchfn},
             {"icatchmin", K::Int, &CParam::icatchmin},
         }},
        {"// Privacy Parameter",
         {
             {"icipher", K::Int, &CParam::icipher},
         }},
        {"// Account Parameter",
         {
             {"usersave", K::Chr, &CParam::usersave, 256},
             {"ipsavedaddr", K::Chr, &CParam::ipsavedaddr, 20},
             {"idnumbr", K::Llg, &CParam::idnumbr},
             {"blnkvers", K::Chr, &CParam::blnkvers, 40},
             {"infovers", K::Lng, &CParam::infovers},
             {"defdirectory", K::Chr, &CParam::defdirectory, 256},
         }},
    };
}

// The sizes add up to 21 + 6 + 14 + 5 + 57 + 5 + 1 + 6 = 115, the count the flattened list must
// have.
TEST(ParamTestKeyTable, GroupOrderAndSizes) {
    const auto groups = SettingsGroups();
    ASSERT_EQ(groups.size(), 8u);
    const std::vector<std::string_view> comments = {"// CBlinkvale Parameter", "// CGrafics Parameter",
                                                    "// CDense Parameter",     "// CRawdata Parameter",
                                                    "// CFlash Parameter",     "// Reliability Parameter",
                                                    "// Privacy Parameter",    "// Account Parameter"};
    const std::vector<size_t> sizes = {21, 6, 14, 5, 57, 5, 1, 6};
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].comment, comments[i]) << "group " << i;
        EXPECT_EQ(groups[i].keys.size(), sizes[i]) << "group " << comments[i];
    }
    EXPECT_EQ(AllKeys().size(), 115u);
    // The reliability and privacy groups are kept out of the document's parameter block.
    for (const ParamGroup& g : groups) {
        // inDocument is false only for the reliability and privacy groups and true for the other
        // six.
        EXPECT_EQ(g.inDocument, g.comment != "// Reliability Parameter" && g.comment != "// Privacy Parameter")
            << g.comment;
    }
}

// Keys are compared position by position, so reordering keys within a group fails here even if the
// set of keys is unchanged.
TEST(ParamTestKeyTable, EveryKeyNameTypeFieldAndCapacity) {
    const auto expected = ExpectedGroups();
    const auto groups = SettingsGroups();
    ASSERT_EQ(groups.size(), expected.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        ASSERT_EQ(groups[g].keys.size(), expected[g].keys.size()) << expected[g].comment;
        for (size_t i = 0; i < groups[g].keys.size(); ++i) {
            const ParamKey& actual = groups[g].keys[i];
            const ParamKey& want = expected[g].keys[i];
            SCOPED_TRACE(std::string(want.key));
            EXPECT_EQ(actual.key, want.key) << "position " << i << " of " << expected[g].comment;
            // The enum is cast to int so gtest can print it on a mismatch.
            EXPECT_EQ(static_cast<int>(actual.type), static_cast<int>(want.type));
            // Variant equality needs the same alternative and the same member pointer, so a key
            // bound to another member of the same type is caught too.
            EXPECT_TRUE(actual.field == want.field) << "key is bound to another field";
            EXPECT_EQ(actual.capacity, want.capacity);
        }
    }
}

TEST(ParamTestKeyTable, EveryKeyIsUnique) {
    std::set<std::string_view> seen;
    // insert(...).second is false when the name was already present, which flags the later
    // duplicate.
    for (const ParamKey* k : AllKeys()) EXPECT_TRUE(seen.insert(k->key).second) << "duplicate key " << k->key;
    EXPECT_EQ(seen.size(), 115u);
}

TEST(ParamTestKeyTable, EveryKeyHasItsOwnField) {
    // Two keys bound to one field would make one of them shadow the other.
    const auto keys = AllKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        for (size_t j = i + 1; j < keys.size(); ++j) {
            // Pairwise check over all 115 × 114 / 2 = 6555 pairs of keys.
            EXPECT_FALSE(keys[i]->field == keys[j]->field) << keys[i]->key << " and " << keys[j]->key;
        }
    }
}

TEST(ParamTestKeyTable, FindSettingsKeyFindsEveryKeyItself) {
    for (const ParamKey* k : AllKeys()) {
        // The pointer must be the table entry itself, not merely an entry with an equal name.
        EXPECT_EQ(FindSettingsKey(k->key), k) << k->key;
    }
}

TEST(ParamTestKeyTable, FindSettingsKeyIsExact) {
    for (std::string_view name : {"", "NSCAN", "Nscan", "nsca", "nscan ", " nscan", "nscanx", "crsma", "icrsmaxx",
                                  "// CFlash Parameter", "unknown"}) {
        // Lookup is case-sensitive with no trimming and no prefix matching, and a group header is
        // not a key.
        EXPECT_EQ(FindSettingsKey(name), nullptr) << "'" << name << "'";
    }
}

TEST(ParamTestKeyTable, FieldsWithoutKeyAreNotSettingsKeys) {
    // Some names are members without a settings key, others are not members at all; none may be
    // found as a settings key.
    for (std::string_view name : {"nflashx", "iseptime", "crsused", "comment", "ipaddr", "ipaddrlen", "usernow",
                                   "progdir", "ininame", "inipath", "inilines", "ninilines"}) {
        EXPECT_EQ(FindSettingsKey(name), nullptr) << name;
    }
}

// ---------------------------------------------------------------------------------------------
// The assignment (the full copy used for documents)

TEST(ParamTestAssign, CopiesEveryKeyedField) {
    CParam src;
    // Perturbing the source first makes every field differ from dst's defaults, so a field the
    // assignment skipped would be seen.
    Perturb(src, 1);
    CParam dst;
    dst = src;
    for (const ParamKey* k : AllKeys()) EXPECT_TRUE(SameField(dst, src, *k)) << k->key;
}

TEST(ParamTestAssign, CopiesUnkeyedFieldsProgdirReservedSlotsAndComment) {
    CParam src;
    Perturb(src, 1);
    src.comment = "Kommentar mit Umlaut äöü";
    CParam dst;
    dst = src;
    EXPECT_EQ(dst.nflashx, src.nflashx);
    EXPECT_EQ(dst.iseptime, src.iseptime);
    EXPECT_EQ(dst.crsused, src.crsused);
    EXPECT_EQ(dst.reserved0, src.reserved0);
    EXPECT_EQ(dst.reserved12, src.reserved12);
    EXPECT_EQ(dst.progdir, src.progdir);
    EXPECT_EQ(dst.usernow, src.usernow);
    EXPECT_EQ(dst.ipaddr, src.ipaddr);
    EXPECT_EQ(dst.comment, src.comment);
}

TEST(ParamTestAssign, DoesNotCopyReservedBlockOrIpaddrlen) {
    CParam src;
    Perturb(src, 1);
    CParam dst;
    // The target gets its own salt so untouched fields keep values distinct from the source's; the
    // EXPECT_NE checks confirm the two salts really differ there.
    Perturb(dst, 2);
    const CParam before = Clone(dst);
    dst = src;
    EXPECT_EQ(dst.ipaddrlen, before.ipaddrlen);
    EXPECT_NE(dst.ipaddrlen, src.ipaddrlen);
    EXPECT_EQ(dst.reserved64, before.reserved64);
    EXPECT_NE(dst.reserved64, src.reserved64);
    EXPECT_EQ(dst.reservedDoubles, before.reservedDoubles);
    EXPECT_EQ(dst.reservedFloats, before.reservedFloats);
    EXPECT_EQ(dst.reservedInts, before.reservedInts);
    EXPECT_EQ(dst.reservedQuads, before.reservedQuads);
    EXPECT_EQ(dst.reservedBytes, before.reservedBytes);
    EXPECT_NE(dst.reservedBytes, src.reservedBytes);
}

TEST(ParamTestAssign, EmptyTargetKeepsConstructorReservedValues) {
    CParam src;
    Perturb(src, 1);
    // A default-constructed target keeps its zero reserved values because the assignment never
    // writes them.
    CParam dst;
    dst = src;
    EXPECT_EQ(dst.reserved64, 0);
    EXPECT_EQ(dst.ipaddrlen, 0);
    for (uint8_t b : dst.reservedBytes) EXPECT_EQ(b, 0);
}

TEST(ParamTestAssign, CopyConstructorLeavesReservedBlockAtConstructorValues) {
    CParam src;
    Perturb(src, 1);
    // The copy constructor also copies every keyed field while leaving ipaddrlen and the reserved
    // blocks as a fresh set has them.
    const CParam copy(src);
    EXPECT_EQ(copy.reserved64, 0);
    EXPECT_EQ(copy.ipaddrlen, 0);
    for (uint8_t b : copy.reservedBytes) EXPECT_EQ(b, 0);
    for (const ParamKey* k : AllKeys()) EXPECT_TRUE(SameField(copy, src, *k)) << k->key;
}

TEST(ParamTestAssign, SelfAssignmentChangesNothing) {
    CParam p;
    Perturb(p, 3);
    const CParam before = Clone(p);
    CParam& self = p;
    p = self;
    EXPECT_EQ(p.ipaddrlen, before.ipaddrlen);
    for (const ParamKey* k : AllKeys()) EXPECT_TRUE(SameField(p, before, *k)) << k->key;
    // Perturb with salt 3 set reserved64 to 1234 + 3 and reservedBytes[0] to 0x55 + 3, and
    // self-assignment must leave both as they were.
    EXPECT_EQ(p.reserved64, 3 + 1234);
    EXPECT_EQ(p.reservedBytes[0], 0x55 + 3);
    EXPECT_EQ(p.comment, before.comment);
}

// ---------------------------------------------------------------------------------------------
// CopySettings (the reset command's selective copy)

const std::vector<std::string_view> kAlwaysCopied = {
    "ilangge",  "integr",    "isense",     "fring",   "fasp",    "ffszlrg",  "ffszsml",  "ffsztit",
    "colflg",   "circflg",   "ifntsz",     "ilegxpos", "ilegypos", "ucolcirc", "interopt", "fborder",
    "fmovleft", "scale",     "dlegposl",   "dlegposr", "ilegsteps", "ftextshft", "fprtborder", "blegflg",
    "banonym",  "bcommnt",   "bflshprt",   "irespjmode", "dtgate", "windisc",  "imaxdly"};

// Copied only on a full reset (keepAcquisition false); this list also holds unkeyed members such
// as nflashx, iseptime and crsused.
const std::vector<std::string_view> kAcquisition = {
    "iencrypt",  "isesspwd",  "nflashy",    "nflashx",      "nscan",      "njump",      "dyntidf",
    "iseptime",  "ftimemax",  "iautomode",  "idynmode",     "iautogrid",  "irepeatm",   "dreactime",
    "ncrcol",    "ucolfoc",   "ucoldep",    "d2pifac",      "focsz",      "focdiv",     "mfsize",
    "icynflg",   "irotflg",   "idirshrk",   "fticksz",      "ifoclinewidth", "mtimcirc", "lfltime",
    "dvari",     "dvarf",     "dvaro",      "isphere",      "crssdf",     "crsused",    "fbright",
    "crsmax",    "crsmin",    "fcrsinc",    "fcrsure",      "icrsmax",    "icrsmin",    "icrsperi",
    "fcrpera",   "fcrperb",   "fcrperc",    "dlymax",       "dlymin",     "fsecure",    "fdycrsmax",
    "fdycrsmin", "fdynbrmin", "lfldytime",  "idynupd",      "fldynnorm",  "fdynjump",   "icolset",
    "ucolflash1", "ucolbackg1", "iflashwidth1", "ucolflash2", "ucolbackg2", "iflashwidth2",
    "icatch",    "fcatchbs",  "fcatchfp",   "fcatchfn",     "icatchmin",  "icipher"};

// Copied or kept depending on isphere as it stands after the copy (see the parameterised cases).
const std::vector<std::string_view> kCalibration = {"fdisthead", "fscreen", "fpixpcm", "fshrink"};

// Never taken from the source; ipaddr, ipaddrlen and usernow have no settings key and are reached
// only through the unkeyed fields.
const std::vector<std::string_view> kNeverCopied = {
    "imeasurs",   "imeassav",   "proc_freq",  "ucolflash3", "ucolbackg3", "iflashwidth3",
    "ucolflash4", "ucolbackg4", "iflashwidth4", "usersave",  "ipsavedaddr", "idnumbr",
    "blnkvers",   "infovers",   "defdirectory", "ipaddr",   "ipaddrlen",  "usernow"};

// Names without a settings key are skipped, so only keyed names are counted. A count of exactly
// one per key means no key is listed twice or left out, and the size check rules out extra keyed
// names.
TEST(ParamTestCopySettings, ClassListsCoverEveryKey) {
    // Self-check of the lists above: every settings key belongs to exactly one class.
    std::multiset<std::string_view> listed;
    for (auto* list : {&kAlwaysCopied, &kAcquisition, &kCalibration, &kNeverCopied}) {
        for (auto name : *list) {
            if (FindSettingsKey(name) != nullptr) listed.insert(name);
        }
    }
    for (const ParamKey* k : AllKeys()) EXPECT_EQ(listed.count(k->key), 1u) << k->key;
    EXPECT_EQ(listed.size(), AllKeys().size());
}

// calibrationCopied is the expected outcome for the given flag and isphere pair, not an input.
struct CopyCase {
    bool keepAcquisition;
    int targetIsphere;
    int sourceIsphere;
    bool calibrationCopied;
};

// Lets gtest print a case as text instead of raw bytes when it fails.
void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << (c.keepAcquisition ? "keep" : "reset") << ", target isphere " << c.targetIsphere << ", source isphere "
        << c.sourceIsphere;
}

class ParamTestCopySettingsClasses : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ParamTestCopySettingsClasses, CopiesExactlyItsClasses) {
    const CopyCase c = GetParam();
    CParam source;
    // Salts 10 and 20 make every field of source and target differ before the copy; isphere is
    // then set by the case, because it steers calibration.
    Perturb(source, 10);
    source.isphere = c.sourceIsphere;
    source.comment = "source comment";
    CParam target;
    Perturb(target, 20);
    target.isphere = c.targetIsphere;
    target.comment = "target comment";
    const CParam before = Clone(target);

    target.CopySettings(source, c.keepAcquisition);

    for (auto name : kAlwaysCopied) EXPECT_TRUE(SameField(target, source, AnyField(name))) << name;
    for (auto name : kAcquisition) {
        // Acquisition fields keep the target's old value when keepAcquisition is true, and take
        // the source's otherwise.
        const CParam& expected = c.keepAcquisition ? before : source;
        EXPECT_TRUE(SameField(target, expected, AnyField(name))) << name;
    }
    for (auto name : kCalibration) {
        const CParam& expected = c.calibrationCopied ? source : before;
        EXPECT_TRUE(SameField(target, expected, AnyField(name))) << name;
    }
    for (auto name : kNeverCopied) EXPECT_TRUE(SameField(target, before, AnyField(name))) << name;
    // The comment is never taken from the source: it is kept with keepAcquisition and emptied on a
    // full reset.
    EXPECT_EQ(target.comment, c.keepAcquisition ? "target comment" : "");
    EXPECT_EQ(target.reserved0, before.reserved0);
    EXPECT_EQ(target.reserved12, before.reserved12);
    EXPECT_EQ(target.reserved64, before.reserved64);
    EXPECT_EQ(target.reservedBytes, before.reservedBytes);
    EXPECT_EQ(target.reservedDoubles, before.reservedDoubles);
    EXPECT_EQ(target.progdir, before.progdir);
}

// With keep, the target's own isphere decides, e.g. target 1 and source 2 still copies
// calibration. With reset, isphere is copied first, so target 2 and source 1 ends with isphere 1
// and calibration copied.
INSTANTIATE_TEST_SUITE_P(
    ParamTestCopySettings, ParamTestCopySettingsClasses,
    ::testing::Values(
        // keepAcquisition true: isphere stays the target's; calibration copied unless it is 2.
        CopyCase{true, 0, 0, true}, CopyCase{true, 1, 2, true}, CopyCase{true, 2, 0, false},
        CopyCase{true, 2, 2, false},
        // keepAcquisition false: isphere comes from the source first, and that value decides.
        CopyCase{false, 0, 0, true}, CopyCase{false, 2, 0, true}, CopyCase{false, 0, 2, false},
        CopyCase{false, 2, 2, false}, CopyCase{false, 2, 1, true}),
    [](const ::testing::TestParamInfo<CopyCase>& info) {
        // The generated name must be unique and a valid identifier, e.g. "Reset_target2_source1".
        return std::string(info.param.keepAcquisition ? "Keep" : "Reset") + "_target" +
               std::to_string(info.param.targetIsphere) + "_source" + std::to_string(info.param.sourceIsphere);
    });

// "CopySettings from a default set with keepAcquisition true, applied to a set with a measurement, leaves
// nflashy, idynmode, the timing of the run, colour set 1 and 2 and the comment unchanged, but resets dtgate,
// windisc, imaxdly, the layout and irespjmode."
TEST(ParamTestCopySettings, ResetKeepingAcquisition) {
    // Gives a document non-default acquisition values, colour sets, a comment and layout values,
    // so each kept or reset field can be told apart.
    CParam doc;
    doc.nflashy = 7;
    doc.idynmode = 0;
    doc.dyntidf = 1500;
    doc.lfltime = 120;
    doc.lfldytime = 2000;
    doc.dlymax = 1.5;
    doc.dreactime = 0.2;
    doc.ucolflash1 = 0x123456;
    doc.ucolbackg1 = 0x654321;
    doc.iflashwidth1 = 5;
    doc.ucolflash2 = 0x0000AA;
    doc.ucolbackg2 = 0x00BB00;
    doc.iflashwidth2 = 7;
    doc.comment = "left eye";
    doc.dtgate = 0.5;
    doc.windisc = 4.5;
    doc.imaxdly = 500;
    doc.fborder = 0.2f;
    doc.ilegxpos = 10;
    doc.ftextshft = 3.0f;
    doc.irespjmode = 0;

    // A temporary default set is the source, so every field the copy takes returns to its factory
    // value.
    doc.CopySettings(CParam(), true);

    EXPECT_EQ(doc.nflashy, 7);
    EXPECT_EQ(doc.idynmode, 0);
    EXPECT_EQ(doc.dyntidf, 1500);
    EXPECT_EQ(doc.lfltime, 120);
    EXPECT_EQ(doc.lfldytime, 2000);
    EXPECT_EQ(doc.dlymax, 1.5);
    EXPECT_EQ(doc.dreactime, 0.2);
    EXPECT_EQ(doc.ucolflash1, 0x123456u);
    EXPECT_EQ(doc.ucolbackg1, 0x654321u);
    EXPECT_EQ(doc.iflashwidth1, 5);
    EXPECT_EQ(doc.ucolflash2, 0x0000AAu);
    EXPECT_EQ(doc.ucolbackg2, 0x00BB00u);
    EXPECT_EQ(doc.iflashwidth2, 7);
    EXPECT_EQ(doc.comment, "left eye");

    // These belong to the always-copied class, so they come back as the defaults 0.95, 3.0, 9999,
    // 0.12f, 82, 1.2f and 1.
    EXPECT_EQ(doc.dtgate, 0.95);
    EXPECT_EQ(doc.windisc, 3.0);
    EXPECT_EQ(doc.imaxdly, 9999);
    EXPECT_EQ(doc.fborder, 0.12f);
    EXPECT_EQ(doc.ilegxpos, 82);
    EXPECT_EQ(doc.ftextshft, 1.2f);
    EXPECT_EQ(doc.irespjmode, 1);
}

// "... with keepAcquisition false resets colour sets 1 and 2 but keeps user-defined colour sets 3 and 4,
// keeps imeasurs and imeassav, and empties the comment."
TEST(ParamTestCopySettings, FullResetKeepsFreeColourSetsAndCounters) {
    CParam p;
    // Small distinct numbers for colour sets 1 to 4, so a set copied from the defaults and a set
    // left alone cannot be confused.
    p.ucolflash1 = 1;
    p.ucolbackg1 = 2;
    p.iflashwidth1 = 3;
    p.ucolflash2 = 4;
    p.ucolbackg2 = 5;
    p.iflashwidth2 = 6;
    p.ucolflash3 = 7;
    p.ucolbackg3 = 8;
    p.iflashwidth3 = 9;
    p.ucolflash4 = 10;
    p.ucolbackg4 = 11;
    p.iflashwidth4 = 12;
    p.imeasurs = 41;
    p.imeassav = 17;
    p.proc_freq = 2.4e9;
    p.comment = "to be emptied";

    // A full reset: sets 1 and 2 return to factory colours while sets 3 and 4, the measurement
    // counters, proc_freq and others in the never-copied class stay.
    p.CopySettings(CParam(), false);

    EXPECT_EQ(p.ucolflash1, 0xFFFFFFu);
    EXPECT_EQ(p.ucolbackg1, 0x000000u);
    EXPECT_EQ(p.iflashwidth1, 1);
    EXPECT_EQ(p.ucolflash2, 0x00FFFFu);
    EXPECT_EQ(p.ucolbackg2, 0xFF0000u);
    EXPECT_EQ(p.iflashwidth2, 2);
    EXPECT_EQ(p.ucolflash3, 7u);
    EXPECT_EQ(p.ucolbackg3, 8u);
    EXPECT_EQ(p.iflashwidth3, 9);
    EXPECT_EQ(p.ucolflash4, 10u);
    EXPECT_EQ(p.ucolbackg4, 11u);
    EXPECT_EQ(p.iflashwidth4, 12);
    EXPECT_EQ(p.imeasurs, 41);
    EXPECT_EQ(p.imeassav, 17);
    EXPECT_EQ(p.proc_freq, 2.4e9);
    EXPECT_EQ(p.comment, "");
}

// "With isphere = 2 in the target after the copy, the screen calibration stays unchanged."
TEST(ParamTestCopySettings, SphericalCorrectionKeepsCalibration) {
    CParam p;
    p.isphere = 2;
    p.fdisthead = 55.0f;
    p.fscreen = 24.0f;
    p.fpixpcm = 38.5f;
    p.fshrink = 0.75f;
    // With keepAcquisition true isphere stays 2, and that value keeps the four calibration fields.
    p.CopySettings(CParam(), true);
    EXPECT_EQ(p.isphere, 2);
    EXPECT_EQ(p.fdisthead, 55.0f);
    EXPECT_EQ(p.fscreen, 24.0f);
    EXPECT_EQ(p.fpixpcm, 38.5f);
    EXPECT_EQ(p.fshrink, 0.75f);

    // A full reset brings isphere back to 0 first, so the calibration is reset as well.
    p.CopySettings(CParam(), false);
    EXPECT_EQ(p.isphere, 0);
    EXPECT_EQ(p.fdisthead, 20.0f);
    EXPECT_EQ(p.fscreen, 20.0f);
    EXPECT_EQ(p.fpixpcm, 1.0f);
    EXPECT_EQ(p.fshrink, 1.0f);
}

// Copying a set onto itself with a full reset would normally empty the comment; here every key and
// the comment must stay as they were.
TEST(ParamTestCopySettings, OntoItselfDoesNothing) {
    CParam p;
    Perturb(p, 4);
    p.comment = "stays";
    const CParam before = Clone(p);
    p.CopySettings(p, false);
    for (const ParamKey* k : AllKeys()) EXPECT_TRUE(SameField(p, before, *k)) << k->key;
    EXPECT_EQ(p.comment, "stays");
}

TEST(ParamTestCopySettings, ResetFromFreshSetReturnsCopiedFieldsToFactoryDefaults) {
    CParam p;
    Perturb(p, 5);
    // Salt 5 made isphere non-zero; with a full reset it is copied from the fresh source as 0
    // anyway, so the calibration is copied and all three copied classes end at factory values.
    p.isphere = 0;
    p.CopySettings(CParam(), false);
    const CParam factory;
    for (auto* list : {&kAlwaysCopied, &kAcquisition, &kCalibration}) {
        for (auto name : *list) EXPECT_TRUE(SameField(p, factory, AnyField(name))) << name;
    }
}

// ---------------------------------------------------------------------------------------------
// ReadAccountData

TEST(ParamTestAccount, UsesTheSystemAnswers) {
    CParam p;
    p.ReadAccountData(FixedSystemInfo(std::string("anna"), std::string("192.168.1.20")));
    EXPECT_EQ(p.usernow, "anna");
    EXPECT_EQ(p.ipaddr, "192.168.1.20");
    EXPECT_EQ(p.ipaddrlen, 12);
}

TEST(ParamTestAccount, FallBacksWhenNothingCanBeRead) {
    CParam p;
    p.ReadAccountData(FixedSystemInfo(std::nullopt, std::nullopt));
    EXPECT_EQ(p.usernow, "Not defined");
    EXPECT_EQ(p.ipaddr, "127.0.0.1");
    EXPECT_EQ(p.ipaddrlen, 9);
}

TEST(ParamTestAccount, EachFallBackOnItsOwn) {
    CParam a;
    a.ReadAccountData(FixedSystemInfo(std::nullopt, std::string("10.0.0.7")));
    EXPECT_EQ(a.usernow, "Not defined");
    EXPECT_EQ(a.ipaddr, "10.0.0.7");
    EXPECT_EQ(a.ipaddrlen, 8);
    CParam b;
    b.ReadAccountData(FixedSystemInfo(std::string("bob"), std::nullopt));
    EXPECT_EQ(b.usernow, "bob");
    EXPECT_EQ(b.ipaddr, "127.0.0.1");
    EXPECT_EQ(b.ipaddrlen, 9);
}

TEST(ParamTestAccount, DoesNotTouchTheSavedValues) {
    // ReadAccountData fills only the current user and address; the saved copies usersave and
    // ipsavedaddr belong to the settings file.
    CParam p;
    p.usersave = "old";
    p.ipsavedaddr = "1.2.3.4";
    p.ReadAccountData(FixedSystemInfo(std::string("new"), std::string("5.6.7.8")));
    EXPECT_EQ(p.usersave, "old");
    EXPECT_EQ(p.ipsavedaddr, "1.2.3.4");
}

TEST(ParamTestAccount, TextsStayWithinTheirFields) {
    CParam p;
    // usernow holds at most 256 bytes with the NUL, ipaddr 20.
    p.ReadAccountData(FixedSystemInfo(std::string(400, 'u'), std::string(30, '9')));
    EXPECT_LE(p.usernow.size(), 255u);
    EXPECT_LE(p.ipaddr.size(), 19u);
    EXPECT_EQ(p.ipaddrlen, static_cast<int32_t>(p.ipaddr.size()));
}

TEST(ParamTestAccount, NonAsciiUserNameStaysUtf8InMemory) {
    CParam p;
    // The UTF-8 bytes of the name are stored unchanged, with no conversion in memory.
    p.ReadAccountData(FixedSystemInfo(std::string("J\xC3\xBCrgen"), std::string("10.0.0.1")));
    EXPECT_EQ(p.usernow, "J\xC3\xBCrgen");
}

// ---------------------------------------------------------------------------------------------
// AssignParamValue: strict KEY=VALUE

struct AssignGood {
    const char* text;
    // Predicate on the set after assignment; it checks only the field the text names.
    std::function<bool(const CParam&)> check;
};

void PrintTo(const AssignGood& c, std::ostream* os) { *os << c.text; }

class ParamTestAssignValueGood : public ::testing::TestWithParam<AssignGood> {};

// Each good case starts from a default set; the status message is printed if the value is wrongly
// refused.
TEST_P(ParamTestAssignValueGood, IsTakenOver) {
    CParam p;
    const Status s = AssignParamValue(p, GetParam().text);
    EXPECT_TRUE(s.ok) << GetParam().text << ": " << s.message;
    EXPECT_TRUE(GetParam().check(p)) << GetParam().text;
}

// Integers accept the full int32 range. Ulg accepts decimal, 0x or 0X hex, and -1 as 0xFFFFFFFF.
// Chr values split at the first '=' only, so "a=b" is the value, and 39 characters fit a capacity
// of 40 with its terminator.
INSTANTIATE_TEST_SUITE_P(
    ParamTestAssignValue, ParamTestAssignValueGood,
    ::testing::Values(
        // int
        AssignGood{"nscan=3", [](const CParam& p) { return p.nscan == 3; }},
        AssignGood{"imeasurs=0", [](const CParam& p) { return p.imeasurs == 0; }},
        AssignGood{"njump=-7", [](const CParam& p) { return p.njump == -7; }},
        AssignGood{"imeasurs=2147483647", [](const CParam& p) { return p.imeasurs == 2147483647; }},
        AssignGood{"imeasurs=-2147483648", [](const CParam& p) { return p.imeasurs == INT32_MIN; }},
        // lng
        AssignGood{"lfltime=120", [](const CParam& p) { return p.lfltime == 120; }},
        AssignGood{"infovers=-1", [](const CParam& p) { return p.infovers == -1; }},
        // ulg, decimal and hex
        AssignGood{"ucolcirc=16728128", [](const CParam& p) { return p.ucolcirc == 0xFF4040u; }},
        AssignGood{"ucolcirc=0x0000FF", [](const CParam& p) { return p.ucolcirc == 0x0000FFu; }},
        AssignGood{"ucolfoc=0XABCDEF", [](const CParam& p) { return p.ucolfoc == 0xABCDEFu; }},
        AssignGood{"ucolfoc=4294967295", [](const CParam& p) { return p.ucolfoc == 0xFFFFFFFFu; }},
        AssignGood{"ucolfoc=-1", [](const CParam& p) { return p.ucolfoc == 0xFFFFFFFFu; }},
        // llg
        AssignGood{"idnumbr=20141005123456", [](const CParam& p) { return p.idnumbr == 20141005123456LL; }},
        // flt, stored as float
        AssignGood{"fring=0.5", [](const CParam& p) { return p.fring == 0.5f; }},
        AssignGood{"fring=0.8", [](const CParam& p) { return p.fring == 0.8f; }},
        AssignGood{"ftimemax=12", [](const CParam& p) { return p.ftimemax == 12.0f; }},
        AssignGood{"fshrink=-1.25", [](const CParam& p) { return p.fshrink == -1.25f; }},
        AssignGood{"crsmin=1e-3", [](const CParam& p) { return p.crsmin == 0.001f; }},
        // dbl
        AssignGood{"dreactime=0.2", [](const CParam& p) { return p.dreactime == 0.2; }},
        AssignGood{"proc_freq=3.5e6", [](const CParam& p) { return p.proc_freq == 3500000.0; }},
        AssignGood{"dlymin=0.1", [](const CParam& p) { return p.dlymin == 0.1; }},
        // bol
        AssignGood{"banonym=1", [](const CParam& p) { return p.banonym == 1; }},
        AssignGood{"blegflg=0", [](const CParam& p) { return p.blegflg == 0; }},
        // chr
        AssignGood{"blnkvers=Blinkvale II, Version 2.3.2",
                   [](const CParam& p) { return p.blnkvers == "Blinkvale II, Version 2.3.2"; }},
        AssignGood{"usersave=", [](const CParam& p) { return p.usersave.empty(); }},
        AssignGood{"usersave=J\xC3\xBCrgen", [](const CParam& p) { return p.usersave == "J\xC3\xBCrgen"; }},
        AssignGood{"blnkvers=a=b", [](const CParam& p) { return p.blnkvers == "a=b"; }},
        AssignGood{"blnkvers=123456789012345678901234567890123456789",  // 39 characters: fits
                   [](const CParam& p) { return p.blnkvers.size() == 39; }},
        AssignGood{"ipsavedaddr=255.255.255.255", [](const CParam& p) { return p.ipsavedaddr == "255.255.255.255"; }}));

// Each parameter is a whole KEY=VALUE text expected to be refused.
class ParamTestAssignValueBad : public ::testing::TestWithParam<const char*> {};

TEST_P(ParamTestAssignValueBad, IsRefusedAndChangesNothing) {
    CParam p;
    // The set is perturbed first, so a refused assignment that reset a field to its default would
    // also be caught.
    Perturb(p, 6);
    const CParam before = Clone(p);
    const Status s = AssignParamValue(p, GetParam());
    EXPECT_FALSE(s.ok) << GetParam();
    EXPECT_FALSE(s.message.empty()) << GetParam();
    for (const ParamKey* k : AllKeys()) EXPECT_TRUE(SameField(p, before, *k)) << GetParam() << " changed " << k->key;
}

// No whitespace, leading '+', decimal comma or trailing junk is accepted. Integers take no
// exponent; -1 is valid for ulg but -2147483649 is not. nan, inf and values beyond the type's
// range are refused, bol takes only 0 or 1, and a Chr text as long as its capacity (40 or 20) does
// not fit.
INSTANTIATE_TEST_SUITE_P(
    ParamTestAssignValue, ParamTestAssignValueBad,
    ::testing::Values(
        // not KEY=VALUE, unknown keys, fields without a key
        "nscan", "", "=3", "NSCAN=3", "nscan =3", " nscan=3", "nsca=3", "unknown=1", "nflashx=3", "comment=x",
        "ipaddrlen=3",
        // int / lng
        "nscan=", "nscan=abc", "nscan=1.5", "nscan= 3", "nscan=3 ", "nscan=+3", "nscan=--3", "nscan=3x",
        "nscan=2147483648", "nscan=-2147483649", "lfltime=1e3", "infovers=ten",
        // ulg
        "ucolcirc=4294967296", "ucolcirc=0xGG", "ucolcirc=0x", "ucolcirc=-2147483649", "ucolcirc=#FF0000",
        // llg
        "idnumbr=2014-10-05", "idnumbr=", "idnumbr=1.5",
        // flt / dbl
        "fring=", "fring=abc", "fring=1,5", "fring=0.5x", "fring=nan", "fring=inf", "fring=1e39", "fring= 0.5",
        "fring=+0.5", "dreactime=0.14s", "dreactime=nan", "dreactime=inf", "proc_freq=1e400",
        // bol
        "banonym=2", "banonym=-1", "banonym=true", "banonym=",
        // chr longer than its field
        "blnkvers=1234567890123456789012345678901234567890", "ipsavedaddr=12345678901234567890"));

// The message must contain the unknown key so a command-line user can see which argument was
// wrong.
TEST(ParamTestAssignValue, UnknownKeyMessageNamesTheKey) {
    CParam p;
    const Status s = AssignParamValue(p, "bogus=1");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find("bogus"), std::string::npos) << s.message;
}

// The message must contain both the key and the refused value.
TEST(ParamTestAssignValue, BadValueMessageNamesKeyAndValue) {
    CParam p;
    const Status s = AssignParamValue(p, "nscan=abc");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find("nscan"), std::string::npos) << s.message;
    EXPECT_NE(s.message.find("abc"), std::string::npos) << s.message;
}

// Each key gets a value of its type. For a key with a field rule the factory value is used so it
// lies within the sheet's range, e.g. a default of 20 becomes "20"; other keys take "1", "0.5" or
// "abc".
TEST(ParamTestAssignValue, EveryKeyTakesAValueOfItsType) {
    for (const ParamKey* k : AllKeys()) {
        CParam p;
        std::string value;
        // A field of a settings sheet takes values within the sheet's range: its factory value.
        if (FindFieldRule(k->key) != nullptr) {
            // to_chars writes no terminator; the zeroed buffer and the byte kept free at the end
            // keep text NUL-terminated, and it stays empty for string members.
            char text[64] = {};
            std::visit(
                [&](auto member) {
                    if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(p.*member)>, std::string>) {
                        std::to_chars(text, text + sizeof text - 1, p.*member);
                    }
                },
                k->field);
            value = text;
        } else switch (k->type) {
            case K::Int:
            case K::Lng:
            case K::Ulg:
            case K::Llg:
            case K::Bol: value = "1"; break;
            case K::Flt:
            case K::Dbl: value = "0.5"; break;
            case K::Chr: value = "abc"; break;
        }
        const Status s = AssignParamValue(p, std::string(k->key) + "=" + value);
        EXPECT_TRUE(s.ok) << k->key << ": " << s.message;
    }
}

}  // namespace
}  // namespace bv
