// The settings sheets without their windows: the field rules every entry path shares, the
// enabling rules, and what applying each sheet, the reset and the comment change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/AppState.h"
#include "document/Document.h"
#include "params/FieldRules.h"
#include "params/ParamAssign.h"
#include "params/ParamKeys.h"
#include "platform/Prompt.h"
#include "platform/SystemInfo.h"
#include "settings/AcquisitionSheet.h"
#include "settings/AnalysisSheet.h"
#include "settings/CommentCommand.h"
#include "settings/GraphicsSheet.h"
#include "settings/PageRules.h"
#include "settings/ResetCommand.h"
#include "testrun/SimulatedObserver.h"
#include "testrun/VirtualRun.h"

namespace bv {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- field rules

TEST(FieldRules, EveryRuleNamesASettingsKeyOnce) {
    // Each rule must name a key the settings file knows, and no key may have two rules. A key
    // already collected in seen would give a count above zero, so the second rule for it is
    // reported.
    std::vector<std::string_view> seen;
    for (const FieldRule& rule : FieldRules()) {
        EXPECT_NE(FindSettingsKey(rule.key), nullptr) << rule.key;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), rule.key), 0) << rule.key;
        seen.push_back(rule.key);
    }
}

// A default CParam holds the factory values. Every rule's stored-value check has to accept them,
// or a fresh set would be refused by the same checks the sheets and the command line use.
TEST(FieldRules, FactoryValuesPassEveryCheck) {
    const CParam factory;
    for (const FieldRule& rule : FieldRules()) EXPECT_TRUE(CheckStoredValue(rule, factory).ok) << rule.key;
}

// Pages show some fields in another unit than the one stored. fborder 0.12 shows as 12 (percent)
// and dreactime 0.14 s as 140 (milliseconds). ftextshft and proc_freq keep their factory values
// here and show with their own precision, two places and one place.
TEST(FieldRules, ShownAndStoredForms) {
    CParam p;
    p.fborder = 0.12f;
    p.dreactime = 0.14;
    const FieldRule& border = *FindFieldRule("fborder");
    const FieldRule& react = *FindFieldRule("dreactime");
    EXPECT_EQ(ShownText(border, p), "12");
    EXPECT_EQ(ShownText(react, p), "140");
    EXPECT_EQ(ShownText(*FindFieldRule("ftextshft"), p), "1.20");
    EXPECT_EQ(ShownText(*FindFieldRule("proc_freq"), p), "3.5");

    // StoreShown runs the other way. 12 percent goes back to 0.12f and 400 ms to 0.4 s.
    StoreShown(border, 12, p);
    EXPECT_EQ(p.fborder, 0.12f);
    StoreShown(react, 400, p);
    EXPECT_DOUBLE_EQ(p.dreactime, 0.4);
    // A double shown by a page in single precision comes back widened from single precision.
    StoreShown(*FindFieldRule("dlymin"), 0.3, p);
    EXPECT_EQ(p.dlymin, static_cast<double>(0.3f));
    // Every millisecond entry shows as itself again after it has been stored in seconds.
    for (int ms = 10; ms <= 400; ++ms) {
        StoreShown(react, ms, p);
        ASSERT_EQ(ShownValue(react, p), ms);
    }
}

TEST(FieldRules, TypedEntriesAreReadAsTheSheetsReadThem) {
    // message holds the text ReadFieldText must return, and shown is checked only when the text is
    // accepted.
    struct Case {
        const char* key;
        const char* text;
        const char* message;  // empty: accepted
        double shown;
    };
    // The cases reach both sides of each range: 0.1 passes and 0.09 fails for dlymin, and 400
    // passes and 401 fails for dreactime. A fraction for an integer gets the plain "Enter an
    // integer." and surrounding spaces are accepted. For ftextshft, "5abc" reads as 5 and "x" as
    // 0, with no message. fasp refuses 11 characters against its limit of 10.
    const Case cases[] = {
        {"dlymin", "0.1", "", 0.1},
        {"dlymin", "0.09", "Enter a number between 0.1 and 1.", 0},
        {"fdycrsmin", " 0.0001 ", "", 0.0001},
        {"nscan", "6", "Enter an integer between 1 and 5.", 0},
        {"nscan", "2.5", "Enter an integer.", 0},
        {"dreactime", "400", "", 400},
        {"dreactime", "401", "Enter an integer between 10 and 400.", 0},
        {"fscreen", "", "Enter a number.", 0},
        {"fscreen", "abc", "Enter a number.", 0},
        {"ilegsteps", "21", "Enter an integer between 1 and 20.", 0},
        {"ilegsteps", "1", "", 1},
        {"ftextshft", "5abc", "", 5},
        {"ftextshft", "x", "", 0},
        {"fasp", "12345678901", "Enter no more than 10 characters.", 0},
    };
    for (const Case& c : cases) {
        // shown starts at -1, so an accepted case that never wrote it fails against every expected
        // value listed.
        double shown = -1;
        const Status s = ReadFieldText(*FindFieldRule(c.key), c.text, shown);
        EXPECT_EQ(s.message, c.message) << c.key << " '" << c.text << "'";
        if (s.ok) {
            EXPECT_DOUBLE_EQ(shown, c.shown) << c.key << " '" << c.text << "'";
        }
    }
}

TEST(FieldRules, CommandLineAssignmentsAreCheckedAsTheSheetsCheck) {
    struct Case {
        const char* assignment;
        const char* message;  // empty: accepted
    };
    // A command-line message starts with the assignment itself. dreactime and fring are typed in
    // stored units, so 0.4 s passes. 0.5 s is 500 ms, above the 400 limit, and fring 1.5 is 150
    // percent. Each of these two gets a hint about the shown unit. dtgate and fasp answer with
    // their own range text. imeasurs and fshrink have no rule, so -5 and 7 pass the type check
    // alone.
    const Case cases[] = {
        {"idynmode=2", "idynmode=2: Enter an integer between 0 and 1."},
        {"idynmode=1", ""},
        {"dreactime=0.4", ""},
        {"dreactime=0.5",
         "dreactime=0.5: Enter an integer between 10 and 400. (dreactime is entered in milliseconds: 0.14 s shows as 140)"},
        {"fring=1.5", "fring=1.5: Enter an integer between 0 and 100. (fring is entered in percent: 0.12 shows as 12)"},
        {"dtgate=1.5", "dtgate=1.5: Time Gate Range allowed 0.1 - 1.0"},
        {"dtgate=0.1", ""},
        {"dlymin=0.1", ""},
        {"nscan=x", "nscan=x: Enter an integer."},
        {"fscreen=big", "fscreen=big: Enter a number."},
        {"fasp=0.2", "fasp=0.2: Aspect Ratio Mismatch Range allowed 0.30 - 1.00"},
        {"isphere=3", "isphere=3: Enter an integer between 0 and 2."},
        // Keys no sheet shows keep their plain type check.
        {"imeasurs=-5", ""},
        {"fshrink=7", ""},
    };
    for (const Case& c : cases) {
        CParam p;
        const CParam before = p;
        const Status s = AssignParamValue(p, c.assignment);
        EXPECT_EQ(s.message, c.message) << c.assignment;
        // A refused assignment must leave every field as it was, compared through CParam's
        // operator==. A half-applied value would show up here.
        if (!s.ok) {
            EXPECT_EQ(p, before) << c.assignment << " changed the set although refused";
        }
    }
}

// ---------------------------------------------------------------- enabling rules

TEST(PageRules, TheModeSwitchedOnLastWins) {
    // The first member of each ModeChecks is the automatic box and the second is the dynamic box,
    // as the case comments show. The two boxes shut each other out: the box that newly turned on
    // stays on, and the other is cleared. Unchecking one box leaves both off.
    struct Case {
        ModeChecks before, clicked, after;
    };
    const Case cases[] = {
        {{false, true}, {true, true}, {true, false}},    // automatic checked while dynamic was on
        {{true, false}, {true, true}, {false, true}},    // dynamic checked while automatic was on
        {{true, false}, {false, false}, {false, false}},  // automatic unchecked
        {{false, false}, {false, true}, {false, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveModeChecks(c.before, c.clicked), c.after);

    // Automatic mode enables only the static controls. Dynamic mode enables the average interval
    // and the dynamic controls, and disables the static ones.
    const MeasurementEnables automatic = MeasurementPageEnables({true, false});
    EXPECT_TRUE(automatic.staticControls);
    EXPECT_FALSE(automatic.averageInterval);
    EXPECT_FALSE(automatic.dynamicControls);
    const MeasurementEnables dynamic = MeasurementPageEnables({false, true});
    EXPECT_FALSE(dynamic.staticControls);
    EXPECT_TRUE(dynamic.averageInterval);
    EXPECT_TRUE(dynamic.dynamicControls);
}

TEST(PageRules, ListsWarningsAndResolution) {
    // The integration list follows the count it is given up to 4, and 20 is cut to 6. The
    // interpolation warning shows only when its flag is on and the second value is 0. The
    // enhancement factor stays off at 0 and is enabled at 6.
    EXPECT_EQ(IntegrationListSize(4), 4);
    EXPECT_EQ(IntegrationListSize(20), 6);
    EXPECT_TRUE(InterpolationWarningVisible(true, 0));
    EXPECT_FALSE(InterpolationWarningVisible(true, 1));
    EXPECT_FALSE(InterpolationWarningVisible(false, 0));
    EXPECT_FALSE(EnhancementFactorEnabled(0));
    EXPECT_TRUE(EnhancementFactorEnabled(6));
    EXPECT_TRUE(GridPageEnables(true).measuringTime);
    EXPECT_FALSE(GridPageEnables(true).gridY);
    // 1920 squared plus 1080 squared is 4852800, and its root is about 2202.907, the screen
    // diagonal in pixels. A size of 40 divides that diagonal by 40. A size of 0.5 does not double
    // it: the result stays the bare diagonal.
    EXPECT_NEAR(ResolutionFor(ScreenRect{0, 0, 1920, 1080}, 40.0f), 2202.907f / 40.0f, 0.01f);
    EXPECT_NEAR(ResolutionFor(ScreenRect{0, 0, 1920, 1080}, 0.5f), 2202.907f, 0.01f);
    // ResponseMapChoice gives 1 when its first argument is 1 or its second is 0, and 0 in the
    // other two cases tried.
    EXPECT_EQ(ResponseMapChoice(0, 1), 0);
    EXPECT_EQ(ResponseMapChoice(0, 2), 0);
    EXPECT_EQ(ResponseMapChoice(1, 1), 1);
    EXPECT_EQ(ResponseMapChoice(0, 0), 1);
}

// ---------------------------------------------------------------- sheets on documents

class QuietPrompt final : public Prompt {
public:
    // Messages are recorded instead of shown, and password requests are declined. AskSavePath
    // hands back whatever path a test stored, so OnFileSaveAs writes there without a dialog. With
    // no path stored, it gets nullopt.
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override { messages.push_back(text); }
    std::optional<std::string> AskPassword(bool) override { return std::nullopt; }
    std::optional<std::string> AskSavePath(const std::string&) override { return path; }
    std::vector<std::string> messages;
    std::optional<std::string> path;
};

class SettingsSheets : public ::testing::Test {
protected:
    // The directory name joins the run's random seed and the test name, so each test gets its own
    // directory. Leftovers from an earlier run are removed before use. app is declared after
    // prompt and system, so both exist when its constructor takes them.
    SettingsSheets()
        : dir(fs::temp_directory_path() / ("bv-sheets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          app(prompt, system, (dir / "Blinkvale.ini").string()) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Removes the directory with the settings file and any saved measurements once the test ends.
    ~SettingsSheets() override { fs::remove_all(dir); }

    // A document with a short dynamic test measured in virtual time.
    std::unique_ptr<CBlinkvaleDoc> MeasuredDocument(int32_t isphere = 0) {
        // A small dynamic test is fixed here: automatic grid off, nflashy 4, one scan, the given
        // sphere mode and head distance 50. RefreshRunCopies(true) copies the edited m_param into
        // the run copies before the run. Without it the run would use the values from
        // OnNewDocument.
        auto doc = std::make_unique<CBlinkvaleDoc>(app);
        EXPECT_TRUE(doc->OnNewDocument(1e9));
        doc->m_param.iautogrid = 0;
        doc->m_param.nflashy = 4;
        doc->m_param.nscan = 1;
        doc->m_param.isphere = isphere;
        doc->m_param.fdisthead = 50;
        doc->RefreshRunCopies(true);
        VirtualRunOptions options;
        SimulatedObserver observer(ObserverSettings{}, options.screen, doc->m_param.fscreen, doc->m_param.fdisthead, 11);
        VirtualRun run(observer, options);
        EXPECT_TRUE(run.Run(*doc).completed);
        return doc;
    }

    // A measurement saved and read again, as the program holds a stored one.
    std::unique_ptr<CBlinkvaleDoc> StoredDocument(int32_t isphere = 0, const std::string& name = "m.vft") {
        // The measured document is saved through the stored prompt path and then dropped. The
        // returned document is read back from that file, so it is in the state of a measurement
        // opened from disk, not one just taken.
        auto measured = MeasuredDocument(isphere);
        prompt.path = (dir / name).string();
        EXPECT_EQ(measured->OnFileSaveAs(), SaveResult::Saved);
        measured.reset();
        auto doc = std::make_unique<CBlinkvaleDoc>(app);
        EXPECT_TRUE(doc->OnOpenDocument((dir / name).string()));
        return doc;
    }

    fs::path dir;
    QuietPrompt prompt;
    FixedSystemInfo system{std::string("tester"), std::string("127.0.0.1")};
    AppState app;
};

TEST_F(SettingsSheets, AcquisitionOfAStoredMeasurementIsReadOnlyAndChangesNothing) {
    // A stored measurement fills a read-only sheet. Applying it returns false even when the sheet
    // is marked modified and holds a changed nscan. Neither theParam nor the document's set moves.
    auto doc = StoredDocument();
    const CParam themBefore = app.theParam;
    const CParam paramBefore = doc->m_param;
    AcquisitionSheetData data = FillAcquisitionSheet(app, doc.get());
    EXPECT_TRUE(data.readOnly);
    data.values.nscan = 3;
    EXPECT_FALSE(ApplyAcquisitionSheet(app, doc.get(), data.values, true));
    EXPECT_EQ(app.theParam, themBefore);
    EXPECT_EQ(doc->m_param, paramBefore);
}

TEST_F(SettingsSheets, AcquisitionOfAStoredMeasurementShowsTheCatchTrialsItsRunUsed) {
    // The catch-trial settings are in no file's parameter block, so a document read from a file
    // holds today's settings there; what its run used is in its catch-trial block.
    app.theParam.fcatchbs = 0.03f;
    // theParam gets catch-trial values that differ from the record's. A sheet filled from the
    // record can then be told apart from one filled from today's settings.
    app.theParam.icatchmin = 30;
    CBlinkvaleDoc stored(app);
    ASSERT_TRUE(stored.OnNewDocument(1e9));
    stored.m_raw.catches.present = true;
    stored.m_raw.catches.blindSpotRate = 0.2f;
    stored.m_raw.catches.blankRate = 0.06f;
    stored.m_raw.catches.falseNegativeRate = 0.07f;
    stored.m_raw.catches.minBlindSpotChecks = 7;
    stored.m_acceptsMeasurement = 0;  // as after a save or a read
    AcquisitionSheetData data = FillAcquisitionSheet(app, &stored);
    EXPECT_TRUE(data.readOnly);
    // The record's rates show as percent, and blankRate shows under the fcatchfp field. 0.2 shows
    // as 20, 0.06 as 6, and 0.07 as 7.
    EXPECT_EQ(data.values.icatch, 1);
    EXPECT_EQ(ShownValue(*FindFieldRule("fcatchbs"), data.values), 20);
    EXPECT_EQ(ShownValue(*FindFieldRule("fcatchfp"), data.values), 6);
    EXPECT_EQ(ShownValue(*FindFieldRule("fcatchfn"), data.values), 7);
    EXPECT_EQ(data.values.icatchmin, 7);
    // A run without catch trials (an older file) shows them off.
    stored.m_raw.catches = CatchRecord{};
    EXPECT_EQ(FillAcquisitionSheet(app, &stored).values.icatch, 0);

    // A document still taking a measurement shows the settings its next run will use, and what is
    // applied there reaches its working set and theParam.
    stored.m_acceptsMeasurement = 1;
    data = FillAcquisitionSheet(app, &stored);
    EXPECT_FALSE(data.readOnly);
    EXPECT_EQ(data.values.icatch, 1);
    // theParam's fcatchbs of 0.03 shows as 3 and its icatchmin of 30 passes through unchanged.
    EXPECT_EQ(ShownValue(*FindFieldRule("fcatchbs"), data.values), 3);
    EXPECT_EQ(data.values.icatchmin, 30);
    data.values.icatch = 0;
    // 9 shown becomes 0.09 stored. The loop checks that the same values land in the document's
    // working set and in theParam.
    StoreShown(*FindFieldRule("fcatchfn"), 9, data.values);
    ASSERT_TRUE(ApplyAcquisitionSheet(app, &stored, data.values, true));
    for (const CParam* p : {&stored.m_param, &app.theParam}) {
        EXPECT_EQ(p->icatch, 0);
        EXPECT_FLOAT_EQ(p->fcatchfn, 0.09f);
        EXPECT_EQ(p->icatchmin, 30);
    }
}

TEST_F(SettingsSheets, AcquisitionAppliesOnlyAModifiedSheet) {
    // With no document, the sheet fills from theParam and applies to it. The last argument says
    // whether the sheet was modified. With false, nothing is applied and nscan keeps its factory
    // value.
    CParam values = FillAcquisitionSheet(app, nullptr).values;
    values.nscan = 4;
    EXPECT_FALSE(ApplyAcquisitionSheet(app, nullptr, values, false));
    EXPECT_EQ(app.theParam.nscan, CParam().nscan);
    EXPECT_TRUE(ApplyAcquisitionSheet(app, nullptr, values, true));
    EXPECT_EQ(app.theParam.nscan, 4);
}

TEST_F(SettingsSheets, AcquisitionOfANewDocumentGoesToItAndTheParam) {
    CBlinkvaleDoc doc(app);
    ASSERT_TRUE(doc.OnNewDocument(1e9));
    AcquisitionSheetData data = FillAcquisitionSheet(app, &doc);
    EXPECT_FALSE(data.readOnly);
    // Shown as the page holds it: a double narrowed to single precision.
    EXPECT_EQ(data.values.dlymin, static_cast<double>(static_cast<float>(doc.m_param.dlymin)));
    data.values.nflashy = 7;
    // A minimum above the maximum is swapped on apply, so 0.5 and 0.01 end up as min 0.01 and max
    // 0.5 in both sets.
    data.values.fdycrsmin = 0.5f;  // entered the wrong way round
    data.values.fdycrsmax = 0.01f;
    StoreShown(*FindFieldRule("dreactime"), 250, data.values);
    const CParam savedBefore = doc.m_paramSaved;
    ASSERT_TRUE(ApplyAcquisitionSheet(app, &doc, data.values, true));
    for (const CParam* p : {&doc.m_param, &app.theParam}) {
        EXPECT_EQ(p->nflashy, 7);
        EXPECT_EQ(p->fdycrsmin, 0.01f);
        EXPECT_EQ(p->fdycrsmax, 0.5f);
        EXPECT_DOUBLE_EQ(p->dreactime, 0.25);
    }
    EXPECT_EQ(doc.m_run.nflashy, 7);  // refreshed
    // A new document's saved set is left alone. The sheet's values go to m_param, its run copies
    // and theParam.
    EXPECT_EQ(doc.m_paramSaved, savedBefore);
}

TEST_F(SettingsSheets, AcquisitionThatCannotRunIsNamedWhenApplied) {
    CParam values;
    // idynmode 1 with lfldytime 50 and idynupd 40 is refused, and the message must name lfldytime.
    // Factory values pass the same check.
    values.idynmode = 1;
    values.lfldytime = 50;
    values.idynupd = 40;
    const Status s = CheckAcquisitionValues(values);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find("lfldytime"), std::string::npos) << s.message;
    EXPECT_TRUE(CheckAcquisitionValues(CParam()).ok);
}

TEST_F(SettingsSheets, AnalysisApplyOnAMeasurementChangesItsResultsNotTheParam) {
    auto doc = MeasuredDocument();
    // The modified flag is cleared first, so the later IsModified check shows that applying set
    // it.
    doc->SetModified(false);
    const CParam themBefore = app.theParam;
    const double windowBefore = doc->m_raw.dwindow;
    AnalysisSheetData data = FillAnalysisSheet(app, doc.get());
    EXPECT_EQ(data.listSize, 4);
    // The high end of the window shows in milliseconds, rounded half up: 1000 times dwindow plus
    // 0.5, then truncated.
    EXPECT_EQ(data.windowHighMs, static_cast<int>(std::trunc(1000 * windowBefore + 0.5)));

    StoreShown(*FindFieldRule("dtgate"), 0.3, data.values);
    data.values.windisc = 1.0;
    const float screenBefore = data.values.fscreen;
    data.values.fscreen = 40;
    // FollowScreenSize rescales the pixel density to the new size. 2202.907 divided by 40 is about
    // 55.07, the same figure ResolutionFor gives above for a 1920 by 1080 screen.
    FollowScreenSize(data, screenBefore);
    EXPECT_NEAR(data.values.fpixpcm, 55.07f, 0.01f);
    ASSERT_EQ(ApplyAnalysisSheet(app, doc.get(), data, true), AnalysisApply::Applied);

    // The recomputed window shrinks, and the sheet's windowHighMs is refreshed to match it. The
    // analysis values land in m_paramSaved, with dtgate narrowed through float, and theParam stays
    // as it was.
    EXPECT_LT(doc->m_raw.dwindow, windowBefore);
    EXPECT_EQ(data.windowHighMs, static_cast<int>(std::trunc(1000 * doc->m_raw.dwindow + 0.5)));
    EXPECT_EQ(doc->m_paramSaved.fscreen, 40.0f);
    EXPECT_NEAR(doc->m_paramSaved.fpixpcm, 55.07f, 0.01f);
    EXPECT_EQ(doc->m_paramSaved.dtgate, static_cast<double>(0.3f));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(app.theParam, themBefore);
}

TEST_F(SettingsSheets, AnalysisKeepsTheGeometryOfASphericalMeasurement) {
    // For a spherical measurement, isphere 2, the calibration is locked. A new screen size reaches
    // the working set, but the saved set keeps the size the measurement was stored with.
    auto doc = StoredDocument(2);
    AnalysisSheetData data = FillAnalysisSheet(app, doc.get());
    EXPECT_TRUE(data.calibrationLocked);
    const float savedScreen = doc->m_paramSaved.fscreen;
    data.values.fscreen = savedScreen + 10;
    ASSERT_EQ(ApplyAnalysisSheet(app, doc.get(), data, true), AnalysisApply::Applied);
    EXPECT_EQ(doc->m_param.fscreen, savedScreen + 10);
    EXPECT_EQ(doc->m_paramSaved.fscreen, savedScreen);
}

TEST_F(SettingsSheets, AnalysisTimeGateOutsideItsRangeIsClampedAndNothingApplied) {
    auto doc = MeasuredDocument();
    doc->SetModified(false);
    const CParam before = doc->m_param;
    AnalysisSheetData data = FillAnalysisSheet(app, doc.get());
    // A time gate of 1.5 is clamped to 1.0 in the sheet data, and the apply stops there. The
    // windisc change is not applied either, and the document stays unmodified.
    data.values.dtgate = 1.5;
    data.values.windisc = 2;
    EXPECT_EQ(ApplyAnalysisSheet(app, doc.get(), data, true), AnalysisApply::TimeGateClamped);
    EXPECT_EQ(data.values.dtgate, 1.0);
    EXPECT_EQ(doc->m_param, before);
    EXPECT_FALSE(doc->IsModified());
}

// The calibration assistant's result over a time gate the sheet refuses is refused with its
// message, never reported as applied.
TEST_F(SettingsSheets, CalibrationOverARefusedTimeGateSaysSo) {
    // With no document, the calibration applies to theParam. A stored dtgate of 5 is outside 0.1
    // to 1.0, so the call fails and fscreen keeps its old value. After dtgate is set to 0.9, the
    // same call succeeds.
    app.theParam.dtgate = 5;
    const Status s = ApplyCalibration(app, nullptr, 40.0f, std::nullopt);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message, "Time Gate Range allowed 0.1 - 1.0");
    EXPECT_NE(app.theParam.fscreen, 40.0f);
    app.theParam.dtgate = 0.9;
    EXPECT_TRUE(ApplyCalibration(app, nullptr, 40.0f, std::nullopt).ok);
    EXPECT_EQ(app.theParam.fscreen, 40.0f);
}

TEST_F(SettingsSheets, AnalysisWithoutMeasurementGoesToTheParamAndAnEmptySelectionKeepsIntegr) {
    app.theParam.nflashy = 4;
    app.theParam.integr = 9;
    AnalysisSheetData data = FillAnalysisSheet(app, nullptr);
    EXPECT_EQ(data.values.integr, 3);  // lowered below the grid's rows
    // Without a measurement there is no window, so windowHighMs stays 0.
    EXPECT_EQ(data.windowHighMs, 0);
    // integr -1 means nothing selected. On apply, the stored 9 survives in theParam while windisc
    // is still applied.
    data.values.integr = -1;  // nothing selected
    data.values.windisc = 2;
    ASSERT_EQ(ApplyAnalysisSheet(app, nullptr, data, true), AnalysisApply::Applied);
    EXPECT_EQ(app.theParam.integr, 9);
    EXPECT_EQ(app.theParam.windisc, 2.0);
}

TEST_F(SettingsSheets, GraphicsCorrectionsClampTheTexts) {
    CParam values;
    values.ftextshft = 5;
    values.fasp = 0.2f;
    // One Status comes back for each value clamped, title shift first and aspect second. 5 becomes
    // 3.0 and 0.2 becomes 0.3.
    const std::vector<Status> messages = CorrectGraphicsValues(values);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, "Title Shift Range allowed 0.0 - 3.00");
    EXPECT_EQ(messages[1].message, "Aspect Ratio Mismatch Range allowed 0.30 - 1.00");
    EXPECT_EQ(messages[1].title, "Info");
    EXPECT_EQ(values.ftextshft, 3.0f);
    EXPECT_EQ(values.fasp, 0.3f);
    // In the second call, fasp 0 is raised to 0.3 again, while a title shift of 0 lies inside its
    // range and brings no message. That leaves one message.
    values.fasp = 0;  // a text without a number
    values.ftextshft = 0;
    EXPECT_EQ(CorrectGraphicsValues(values).size(), 1u);
    EXPECT_EQ(values.fasp, 0.3f);
}

TEST_F(SettingsSheets, GraphicsApplyReachesTheSetsTheDocumentAllows) {
    // With no document, graphics go to theParam. A document made afterwards starts from them.
    CParam values = FillGraphicsSheet(app, nullptr);
    values.isense = 0;
    ASSERT_TRUE(ApplyGraphicsSheet(app, nullptr, values, true));
    EXPECT_EQ(app.theParam.isense, 0);
    CBlinkvaleDoc fresh(app);
    EXPECT_EQ(fresh.m_param.isense, 0);  // the next new document uses it

    // For a measured document, the new border goes to its saved set and marks it modified.
    // theParam stays untouched.
    auto doc = MeasuredDocument();
    doc->SetModified(false);
    const CParam themBefore = app.theParam;
    values = FillGraphicsSheet(app, doc.get());
    values.fborder = 0.2f;
    ASSERT_TRUE(ApplyGraphicsSheet(app, doc.get(), values, true));
    EXPECT_EQ(doc->m_paramSaved.fborder, 0.2f);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(app.theParam, themBefore);
}

TEST_F(SettingsSheets, ResetOfEverythingClearsThePrivacyFlagsAndKeepsStoredAcquisition) {
    auto stored = StoredDocument();
    // The same values go into both sets of the stored document, so the test can tell which set the
    // reset touches.
    stored->m_param.comment = stored->m_paramSaved.comment = "left eye";
    stored->m_param.dtgate = stored->m_paramSaved.dtgate = 0.5;
    stored->m_param.fborder = stored->m_paramSaved.fborder = 0.25f;
    const int32_t storedRows = stored->m_param.nflashy;
    CBlinkvaleDoc fresh(app);
    ASSERT_TRUE(fresh.OnNewDocument(1e9));
    fresh.m_param.nscan = 5;
    fresh.m_param.comment = "draft";
    app.theParam.banonym = 1;
    app.theParam.bcommnt = 1;
    app.theParam.comment = "x";

    ResetParameters(app, stored.get(), ResetChoice::AllDocumentsAndDefaults);
    const CParam factory;
    // A full reset clears the anonymity and comment flags in theParam to their factory values and
    // empties its comment.
    EXPECT_EQ(app.theParam.banonym, factory.banonym);
    EXPECT_EQ(app.theParam.bcommnt, factory.bcommnt);
    EXPECT_TRUE(app.theParam.comment.empty());

    // The stored document keeps its acquisition (nflashy) and its comment in both sets. Its
    // analysis and graphics values in m_paramSaved go back to factory, and fpixpcm is recomputed
    // from the factory screen size. The document becomes modified.
    EXPECT_EQ(stored->m_param.nflashy, storedRows);
    EXPECT_EQ(stored->m_paramSaved.comment, "left eye");
    EXPECT_EQ(stored->m_param.comment, "left eye");
    EXPECT_EQ(stored->m_paramSaved.dtgate, factory.dtgate);
    EXPECT_EQ(stored->m_paramSaved.fborder, factory.fborder);
    EXPECT_NEAR(stored->m_paramSaved.fpixpcm, 2202.907f / factory.fscreen, 0.01f);
    EXPECT_TRUE(stored->IsModified());

    // A new document is reset whole, nscan and comment included.
    EXPECT_EQ(fresh.m_param.nscan, factory.nscan);
    EXPECT_TRUE(fresh.m_param.comment.empty());
    EXPECT_EQ(fresh.m_param.fpixpcm, factory.fpixpcm);  // no screen measured yet
}

TEST_F(SettingsSheets, ResetOfThisDocumentLeavesTheParamAlone) {
    app.theParam.dtgate = 0.5;
    CBlinkvaleDoc doc(app);
    ASSERT_TRUE(doc.OnNewDocument(1e9));
    // ThisDocument resets only the given document's working set, and theParam keeps dtgate 0.5.
    // With a null document, the call does nothing.
    ResetParameters(app, &doc, ResetChoice::ThisDocument);
    EXPECT_EQ(doc.m_param.dtgate, CParam().dtgate);
    EXPECT_EQ(app.theParam.dtgate, 0.5);
    ResetParameters(app, nullptr, ResetChoice::ThisDocument);  // no active document: nothing
    EXPECT_EQ(app.theParam.dtgate, 0.5);
}

TEST_F(SettingsSheets, CommentRules) {
    auto doc = MeasuredDocument();
    doc->SetModified(false);
    bool changed = true;
    // Passing the current comment reports no change and leaves the modified flag clear.
    ASSERT_TRUE(ApplyComment(*doc, doc->m_param.comment, changed).ok);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(doc->IsModified());

    // For a measured document, a new comment goes to m_paramSaved and marks the document modified.
    ASSERT_TRUE(ApplyComment(*doc, "right eye", changed).ok);
    EXPECT_TRUE(changed);
    EXPECT_EQ(doc->m_paramSaved.comment, "right eye");
    EXPECT_TRUE(doc->IsModified());

    CBlinkvaleDoc fresh(app);
    ASSERT_TRUE(fresh.OnNewDocument(1e9));
    // For a document not yet measured, the comment goes to m_param only. m_paramSaved stays empty
    // and the document stays unmodified.
    ASSERT_TRUE(ApplyComment(fresh, "left", changed).ok);
    EXPECT_EQ(fresh.m_param.comment, "left");
    EXPECT_TRUE(fresh.m_paramSaved.comment.empty());
    EXPECT_FALSE(fresh.IsModified());

    // The limit is 256 characters. 257 are refused and the earlier comment stays, while exactly
    // 256 pass.
    const Status tooLong = ApplyComment(fresh, std::string(257, 'a'), changed);
    EXPECT_EQ(tooLong.message, "Enter no more than 256 characters.");
    EXPECT_EQ(fresh.m_param.comment, "left");
    EXPECT_TRUE(ApplyComment(fresh, std::string(256, 'a'), changed).ok);
}

TEST_F(SettingsSheets, AnyNonZeroDynamicModeOpensWithItsRealMaps) {
    // The same measurement is saved twice, the second time with idynmode 2 written into its saved
    // set.
    auto doc = MeasuredDocument();
    prompt.path = (dir / "one.vft").string();
    ASSERT_EQ(doc->OnFileSaveAs(), SaveResult::Saved);
    doc->m_paramSaved.idynmode = 2;
    doc->SetModified(true);
    prompt.path = (dir / "two.vft").string();
    ASSERT_EQ(doc->OnFileSaveAs(), SaveResult::Saved);
    doc.reset();

    // Both files are opened again. The map read with mode 2 must match, cell for cell, the one
    // read with the run's own mode.
    CBlinkvaleDoc one(app), two(app);
    ASSERT_TRUE(one.OnOpenDocument((dir / "one.vft").string()));
    ASSERT_TRUE(two.OnOpenDocument((dir / "two.vft").string()));
    ASSERT_EQ(two.m_param.idynmode, 2);
    ASSERT_EQ(one.m_dense.W(), two.m_dense.W());
    float sum = 0;
    for (int32_t i = 0; i < one.m_dense.H(); ++i) {
        for (int32_t j = 0; j < one.m_dense.W(); ++j) {
            EXPECT_EQ(one.m_dense.Sensitivity(i, j), two.m_dense.Sensitivity(i, j)) << i << "," << j;
            sum += two.m_dense.Sensitivity(i, j);
        }
    }
    // A positive sum rules out two empty maps matching.
    EXPECT_GT(sum, 0.0f);
}

}  // namespace
}  // namespace bv
