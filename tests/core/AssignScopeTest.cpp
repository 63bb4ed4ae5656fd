// Keys a KEY=VALUE cannot set where it is given are refused with the reason: in the settings
// file the keys every read replaces and an idnumbr that is no date stamp; for one simulated test
// the keys the run, the save or the program's own settings decide.

#include <gtest/gtest.h>

#include <string>

#include "params/AssignScope.h"
#include "params/ParamAssign.h"

namespace bv {
namespace {

// Parses the text into a fresh CParam and, only if that succeeds, runs the settings-file scope
// check on the same text and parsed values, so a failure here can come from either step.
Status SettingsFileAssign(const std::string& assignment) {
    CParam p;
    Status s = AssignParamValue(p, assignment);
    if (s) s = CheckSettingsFileAssignment(assignment, p);
    return s;
}

TEST(AssignScope, SettingsFileRefusesKeysEveryReadReplaces) {
    for (const char* key : {"usersave", "ipsavedaddr", "defdirectory"}) {
        const Status s = SettingsFileAssign(std::string(key) + "=x");
        EXPECT_FALSE(s.ok) << key;
        // rfind with start position 0 can match only at the start, so comparing with 0 asserts the
        // message begins with the key and this fixed reason.
        EXPECT_EQ(s.message.rfind(std::string(key) + " cannot be set in the settings file: the program ", 0), 0u)
            << s.message;
        EXPECT_NE(s.message.find("on every read of the settings file"), std::string::npos) << s.message;
    }
    // Keys outside the refused three pass; blnkvers is accepted here although the one-test check
    // below refuses it.
    EXPECT_TRUE(SettingsFileAssign("blnkvers=x").ok);
    EXPECT_TRUE(SettingsFileAssign("fdisthead=50").ok);
}

TEST(AssignScope, TheCipherIsOneOfTheTwo) {
    // Only 0 and 1 are accepted; any other value gets the exact message checked below.
    EXPECT_TRUE(SettingsFileAssign("icipher=0").ok);
    EXPECT_TRUE(SettingsFileAssign("icipher=1").ok);
    const Status s = SettingsFileAssign("icipher=2");
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message, "icipher=2: 0 (the compatible encryption of version-103 files) or 1 (the strong one) expected.");
}

TEST(AssignScope, IdnumbrMustBeADateStamp) {
    struct Case {
        const char* value;
        bool ok;
    };
    // Fourteen digits are needed (13 and 15 fail) and 0 also passes; the calendar is checked, so
    // 29 Feb 2024 passes but 29 Feb 2023, 31 Nov, month 13, day 00, hour 24, minute 60, second 60
    // and a leading minus fail.
    for (const Case& c : {Case{"20141005123456", true}, Case{"0", true}, Case{"20240229235959", true},
                          Case{"5", false}, Case{"2014100512345", false}, Case{"201410051234567", false},
                          Case{"20141305123456", false}, Case{"20141000123456", false}, Case{"20230229120000", false},
                          Case{"20141131120000", false}, Case{"20141005243456", false}, Case{"20141005126056", false},
                          Case{"20141005123460", false}, Case{"-20141005123456", false}}) {
        const Status s = SettingsFileAssign(std::string("idnumbr=") + c.value);
        EXPECT_EQ(s.ok, c.ok) << c.value << ": " << s.message;
        if (!c.ok) {
            EXPECT_NE(s.message.find("not a date stamp"), std::string::npos) << s.message;
            EXPECT_NE(s.message.find("YYYYMMDDhhmmss"), std::string::npos) << s.message;
        }
    }
}

TEST(AssignScope, OneTestRefusesWhatTheRunTheSaveOrTheProgramDecides) {
    for (const char* key : {"imeasurs", "imeassav", "njump", "proc_freq", "fpixpcm", "fshrink", "idnumbr", "blnkvers",
                            "defdirectory", "iencrypt", "icipher", "isesspwd", "banonym", "bcommnt"}) {
        // Takes the raw KEY=VALUE text; no CParam is parsed first, unlike the settings-file
        // helper.
        const Status s = CheckOneTestAssignment(std::string(key) + "=1");
        EXPECT_FALSE(s.ok) << key;
        EXPECT_EQ(s.message.rfind(std::string(key) + " cannot be set for one test: ", 0), 0u) << s.message;
    }
    // Of the refused keys, only iencrypt's reason is checked further, for naming the settings set.
    EXPECT_NE(CheckOneTestAssignment("iencrypt=1").message.find("settings set"), std::string::npos);
    // usersave is allowed for one test although the settings file refuses it.
    for (const char* key : {"lfltime", "nflashy", "idynmode", "icatch", "usersave", "fdisthead", "ucolflash1"}) {
        EXPECT_TRUE(CheckOneTestAssignment(std::string(key) + "=1").ok) << key;
    }
}

}  // namespace
}  // namespace bv
