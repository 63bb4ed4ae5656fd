// The desktop program writes back only the settings it changed, over the file as it stands, so a
// change made meanwhile by `blinkvale-cli settings set` or a second program is never reverted;
// and it takes such changes in before a settings window opens, keeping its own on top.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "PlainIntKeys.h"
#include "QuietPrompt.h"
#include "ScratchDir.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "params/ParamAssign.h"
#include "params/ParamKeys.h"
#include "params/SettingsFile.h"
#include "params/SettingsLock.h"
#include "params/SettingsMerge.h"
#include "platform/SystemInfo.h"

namespace bv {
namespace {

using testing_support::ScratchDir;
using testing_support::Slurp;

const FixedSystemInfo kSystem(std::string("anna"), std::string("192.168.1.20"));

// Another program's read-modify-write, as `blinkvale-cli settings set` does it.
void SetInFile(const std::string& path, const std::vector<std::string>& assignments) {
    const SettingsLock lock(path);
    CParam param;
    SettingsFile file;
    file.Load(param, path, kSystem);
    for (const std::string& a : assignments) ASSERT_TRUE(AssignParamValue(param, a).ok) << a;
    ASSERT_TRUE(file.Save(param, path).ok);
}

CParam ReadFile(const std::string& path) {
    CParam param;
    SettingsFile().ReadFile(param, path);
    return param;
}

class SettingsMerge : public ::testing::Test {
protected:
    void SetUp() override {
        SetInFile(path, {"fscreen=20", "nscan=2", "imeasurs=5", "imeassav=3", "usersave=bob"});
        ASSERT_TRUE(app.LoadSettings());
    }
    ScratchDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    QuietPrompt prompt;
    AppState app{prompt, kSystem, path};
};

TEST_F(SettingsMerge, ASaveKeepsWhatAnotherProgramChangedAndWritesOurChanges) {
    app.theParam.fring = 0.5f;    // a sheet
    app.theParam.nscan = 3;       // a sheet, changed by the other program too
    app.theParam.imeasurs += 2;   // two runs here
    SetInFile(path, {"fscreen=40", "nscan=4", "imeasurs=9", "dtgate=0.5"});

    ASSERT_TRUE(app.SaveSettings());
    const CParam file = ReadFile(path);
    EXPECT_EQ(file.fscreen, 40.0f);    // theirs, untouched by us
    EXPECT_EQ(file.dtgate, 0.5);
    EXPECT_EQ(file.fring, 0.5f);       // ours
    EXPECT_EQ(file.nscan, 3);          // both changed it: the later write wins
    EXPECT_EQ(file.imeasurs, 11);      // their four runs and our two
    EXPECT_EQ(file.imeassav, 3);
    EXPECT_EQ(file.usersave, "anna");  // set by our read, written as always
    // The program goes on with the file's values.
    EXPECT_EQ(app.theParam.fscreen, 40.0f);
    EXPECT_EQ(app.theParam.imeasurs, 11);
    EXPECT_TRUE(prompt.messages.empty());

    // Nothing changed since: a second save leaves a later change of theirs alone.
    SetInFile(path, {"fring=0.25"});
    ASSERT_TRUE(app.SaveSettings());
    EXPECT_EQ(ReadFile(path).fring, 0.25f);

    // Every line of the layout is written, as the whole-file writer writes it.
    CParam again = ReadFile(path);
    SettingsFile::TakeAccountValues(again, kSystem);
    EXPECT_EQ(Slurp(path), SettingsFile().WriteToBytes(again));
}

TEST_F(SettingsMerge, APickUpTakesTheirChangesKeepsOursAndReachesEmptyDocuments) {
    CBlinkvaleDoc fresh(app);
    ASSERT_TRUE(fresh.OnNewDocument(0));
    CBlinkvaleDoc measured(app);
    measured.m_noMeasurement = 0;
    CBlinkvaleDoc ownValue(app);
    ownValue.m_noMeasurement = 1;
    ownValue.m_param.nscan = 1;
    app.theParam.fring = 0.5f;  // ours, not saved yet
    SetInFile(path, {"fscreen=40", "nscan=4", "fring=0.3"});

    app.PickUpSettings();
    EXPECT_EQ(app.theParam.fscreen, 40.0f);
    EXPECT_EQ(app.theParam.nscan, 4);
    EXPECT_EQ(app.theParam.fring, 0.5f);
    EXPECT_EQ(fresh.m_param.fscreen, 40.0f);
    EXPECT_EQ(fresh.m_param.nscan, 4);
    EXPECT_EQ(fresh.m_run.nscan, 4);  // the run copies follow
    EXPECT_EQ(measured.m_param.nscan, 2);
    EXPECT_EQ(measured.m_param.fscreen, 20.0f);
    EXPECT_EQ(ownValue.m_param.nscan, 1);
    EXPECT_EQ(ownValue.m_param.fscreen, 40.0f);

    // Our unsaved change still counts as ours at the save.
    ASSERT_TRUE(app.SaveSettings());
    EXPECT_EQ(ReadFile(path).fring, 0.5f);
    EXPECT_EQ(ReadFile(path).nscan, 4);
}

TEST_F(SettingsMerge, AFileThatCannotBeReadAgainIsNotReplaced) {
    app.theParam.nscan = 3;
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(app.SaveSettings());
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].rfind("INI-File " + path + " could not be saved!\nIt could not be read again (", 0), 0u)
        << prompt.messages[0];
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    app.PickUpSettings();  // nothing to take from it, and no change of ours is lost
    EXPECT_EQ(app.theParam.nscan, 3);
    EXPECT_EQ(app.theParam.fscreen, 20.0f);
}

TEST_F(SettingsMerge, SavesBetweenConcurrentWritersLoseNoChange) {
    // Ten other writers each change a key of their own while the program saves its changes.
    // Not the counters (merged as counts) nor the two keys the program changes here.
    const std::vector<const ParamKey*> theirs =
        testing_support::PlainIntKeys(10, {"imeasurs", "imeassav", "ifntsz", "ilegsteps"});
    ASSERT_EQ(theirs.size(), 10u);
    const CParam start = app.theParam;
    app.theParam.ifntsz = 33;
    {
        std::vector<std::jthread> writers;
        for (const ParamKey* key : theirs) {
            writers.emplace_back([this, key] {
                const SettingsLock lock(path);
                CParam param;
                SettingsFile file;
                file.Load(param, path, kSystem);
                param.*std::get<int32_t CParam::*>(key->field) += 17;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                EXPECT_TRUE(file.Save(param, path).ok);
            });
        }
        for (int i = 0; i < 5; ++i) {
            app.theParam.ilegsteps = 10 + i;
            EXPECT_TRUE(app.SaveSettings());
        }
    }
    const CParam file = ReadFile(path);
    for (const ParamKey* key : theirs) {
        const auto field = std::get<int32_t CParam::*>(key->field);
        EXPECT_EQ(file.*field, start.*field + 17) << key->key;
    }
    EXPECT_EQ(file.ifntsz, 33);
    EXPECT_EQ(file.ilegsteps, 14);
}

}  // namespace
}  // namespace bv
