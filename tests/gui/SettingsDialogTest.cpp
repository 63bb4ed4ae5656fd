// The settings sheets, the reset and the comment as the user meets them through the
// Configuration menu: enabling rules, the sheets' messages with the focus on the failing field,
// the corrections, Apply and Cancel, read-only pages, and what reaches the documents.
// Modal dialogs are answered from a zero timer inside their own event loop.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "GuiTestSupport.h"
#include "gui/settings/AcqDlgReg.h"
#include "gui/settings/AnaDlgCalib.h"
#include "gui/settings/AnaDlgIntg.h"
#include "gui/settings/AnaDlgReg.h"
#include "gui/settings/AnaDlgTiming.h"
#include "gui/settings/CommentDlg.h"
#include "gui/settings/GfxDlgReg.h"
#include "gui/settings/ResetDlg.h"
#include "gui/settings/SheetPage.h"
#include "params/FieldRules.h"
#include "params/SettingsFile.h"
#include "platform/SystemInfo.h"

namespace bv::guitest {
namespace {

using gui::CAcqDlgReg;
using gui::CAnaDlgReg;
using gui::CGfxDlgReg;
using gui::SheetPage;

using SettingsSheets = ShellTest;

// Finds a sheet page by its title with a linear search; if no page matches, it records a non-fatal
// failure and returns nullptr.
SheetPage* PageNamed(gui::SettingsSheet& sheet, const char* title) {
    for (SheetPage* page : sheet.Pages())
        if (page->Title() == QLatin1String(title)) return page;
    ADD_FAILURE() << "no page " << title;
    return nullptr;
}

// Types into a field as a user would: the text replaces what was there.
void Type(QLineEdit* edit, const QString& text) {
    // Selecting everything first makes the insert replace the whole text.
    edit->selectAll();
    edit->insert(text);
}

// Saves a picture of each page when BLINKVALE_SHEET_SHOTS names a folder (to look at them).
void MaybeShoot(gui::SettingsSheet& sheet, const QString& name) {
    // With no folder named, nothing is saved.
    const QString dir = qEnvironmentVariable("BLINKVALE_SHEET_SHOTS");
    if (dir.isEmpty()) return;
    for (int i = 0; i < sheet.Tabs()->count(); ++i) {
        sheet.Tabs()->setCurrentIndex(i);
        // One PNG per tab, named after the sheet and the tab index.
        sheet.grab().save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name).arg(i)));
    }
    // The sheet goes back to its first tab, so the test continues as if the sheet had just opened.
    sheet.Tabs()->setCurrentIndex(0);
}

TEST_F(SettingsSheets, MeasurementPageModesNeverOnTogether) {
    // Dyn mode on and auto mode off, with the file closed, so the sheet edits the global
    // parameters from this known start.
    State().theParam.idynmode = 1;
    State().theParam.iautomode = 0;
    Frame().OnFileClose();
    Flush();
    // The handler is registered before the menu command that opens the modal sheet, and runs
    // inside the sheet's own event loop.
    WhenModal<CAcqDlgReg>([&](CAcqDlgReg& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Acquisition Parameter"));
        ASSERT_EQ(sheet.Tabs()->count(), 4);
        EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("Measurement"));
        EXPECT_EQ(sheet.Tabs()->tabText(3), QStringLiteral("Focus Ring"));
        MaybeShoot(sheet, QStringLiteral("acquisition"));
        SheetPage* page = PageNamed(sheet, "Measurement");
        // Apply stays disabled until something on the sheet changes.
        EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
        EXPECT_FALSE(page->Edit("dlymin")->isEnabled());
        EXPECT_TRUE(page->Edit("fdycrsmin")->isEnabled());

        // Turning auto mode on unchecks dyn mode and swaps which timing fields are editable.
        Click(page->Check("iautomode"));
        EXPECT_TRUE(page->Check("iautomode")->isChecked());
        EXPECT_FALSE(page->Check("idynmode")->isChecked());
        EXPECT_TRUE(page->Edit("dlymin")->isEnabled());
        EXPECT_FALSE(page->Edit("fdycrsmin")->isEnabled());
        EXPECT_FALSE(page->Edit("dyntidf")->isEnabled());
        EXPECT_TRUE(sheet.ApplyButton()->isEnabled());

        Click(page->Check("idynmode"));
        EXPECT_FALSE(page->Check("iautomode")->isChecked());
        EXPECT_TRUE(page->Check("idynmode")->isChecked());

        SheetPage* grid = PageNamed(sheet, "Grid Structure");
        // Forcing the box off first makes the click below turn it on, whatever its starting state.
        grid->Check("iautogrid")->setChecked(false);
        Click(grid->Check("iautogrid"));
        EXPECT_FALSE(grid->Edit("nflashy")->isEnabled());
        EXPECT_TRUE(grid->Edit("ftimemax")->isEnabled());

        SheetPage* flash = PageNamed(sheet, "Flash Visibility");
        // Choice 0 disables fcrpera and choice 4 enables it again; choice 4 is what OK stores.
        Click(flash->Choice("icrsperi")->button(0));
        EXPECT_FALSE(flash->Edit("fcrpera")->isEnabled());
        Click(flash->Choice("icrsperi")->button(4));
        EXPECT_TRUE(flash->Edit("fcrpera")->isEnabled());
        Click(sheet.OkButton());
    });
    Frame().Commands().acquisition->trigger();
    // The last click restored dyn mode, so the stored values are dyn 1, auto 0, icrsperi 4.
    EXPECT_EQ(State().theParam.idynmode, 1);
    EXPECT_EQ(State().theParam.iautomode, 0);
    EXPECT_EQ(State().theParam.icrsperi, 4);
}

TEST_F(SettingsSheets, AWrongFieldIsNamedFocusedAndNothingApplied) {
    // Copy kept to show that the disabled field's bad value is never taken.
    const CParam before = State().theParam;
    WhenModal<CAcqDlgReg>([&](CAcqDlgReg& sheet) {
        sheet.activateWindow();
        SheetPage* page = PageNamed(sheet, "Measurement");
        // Auto mode is turned on only if it is off, so dlymin is enabled for the wrong value
        // below.
        if (!page->Check("iautomode")->isChecked()) Click(page->Check("iautomode"));
        // 0.09 is just below the 0.1 lower bound; OK keeps the sheet open, names the field's
        // caption and range, and moves the focus there.
        Type(page->Edit("dlymin"), QStringLiteral("0.09"));
        Type(page->Edit("nscan"), QStringLiteral("3"));
        Click(sheet.OkButton());
        EXPECT_TRUE(sheet.isVisible());
        ASSERT_FALSE(prompt.messages.empty());
        EXPECT_EQ(prompt.messages.back().text, "Min. Separation Time (sec): Enter a number between 0.1 and 1.");
        EXPECT_EQ(prompt.messages.back().field, "dlymin");
        EXPECT_EQ(sheet.focusWidget(), page->Edit("dlymin"));

        // Leaving a page with a wrong field keeps the page.
        Type(page->Edit("dlymin"), QStringLiteral("0.1"));
        Type(page->Edit("dreactime"), QStringLiteral("abc"));
        // A non-integer on the current page blocks the switch to tab 2, so the sheet stays on tab
        // 0.
        sheet.Tabs()->setCurrentIndex(2);
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
        EXPECT_EQ(prompt.messages.back().text, "Minimal Response Time allowed (millisec) (blocks early hits): Enter an integer.");
        EXPECT_EQ(sheet.focusWidget(), page->Edit("dreactime"));

        // A wrong field on another page takes the user there.
        Type(page->Edit("dreactime"), QStringLiteral("400"));
        SheetPage* focus = PageNamed(sheet, "Focus Ring");
        // 31 is one above the limit of 30, on a page that is not showing; Apply moves to that
        // page.
        Type(focus->Edit("ncrcol"), QStringLiteral("31"));
        Click(sheet.ApplyButton());
        EXPECT_EQ(sheet.Tabs()->currentWidget(), focus);
        EXPECT_EQ(prompt.messages.back().text, "No. of Colors: Enter an integer between 2 and 30.");
        EXPECT_EQ(sheet.focusWidget(), focus->Edit("ncrcol"));

        // A wrong value in a field the mode has disabled cannot lock the sheet: it is not taken.
        Type(focus->Edit("ncrcol"), QStringLiteral("30"));
        sheet.Tabs()->setCurrentIndex(0);
        // In auto mode this field is disabled, so "x" is neither checked nor stored, and OK closes
        // the sheet.
        Type(page->Edit("fdycrsmin"), QStringLiteral("x"));
        ASSERT_FALSE(page->Edit("fdycrsmin")->isEnabled());
        Click(sheet.OkButton());
        EXPECT_FALSE(sheet.isVisible());
    });
    Frame().Commands().acquisition->trigger();
    EXPECT_EQ(State().theParam.ncrcol, 30);
    EXPECT_EQ(State().theParam.iautomode, 1);
    // The 400 typed in milliseconds is stored as 0.4 seconds.
    EXPECT_EQ(State().theParam.dreactime, 0.4);
    EXPECT_EQ(State().theParam.fdycrsmin, before.fdycrsmin);
}

TEST_F(SettingsSheets, ASettingARunCannotUseIsRefusedWhenApplied) {
    WhenModal<CAcqDlgReg>([&](CAcqDlgReg& sheet) {
        SheetPage* page = PageNamed(sheet, "Measurement");
        if (!page->Check("idynmode")->isChecked()) Click(page->Check("idynmode"));
        // Each value is accepted in its own field, but together they are refused at apply, and the
        // sheet stays open.
        Type(page->Edit("lfldytime"), QStringLiteral("50"));
        Type(page->Edit("idynupd"), QStringLiteral("40"));
        Click(sheet.OkButton());
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_TRUE(prompt.Showed("A test cannot run with these settings"));
    });
    Frame().Commands().acquisition->trigger();
    // The refused combination never reaches the parameters.
    EXPECT_NE(State().theParam.lfldytime, 50);
}

TEST_F(SettingsSheets, ReliabilityChecksTakeTheFieldRulesAndReachTheParam) {
    // A default-constructed CParam holds the factory values the sheet should show.
    const CParam factory;
    WhenModal<CAcqDlgReg>([&](CAcqDlgReg& sheet) {
        sheet.activateWindow();
        SheetPage* page = PageNamed(sheet, "Measurement");
        QCheckBox* on = page->Check("icatch");
        ASSERT_NE(on, nullptr);
        EXPECT_EQ(on->text(), QStringLiteral("Catch trials (blind-spot checks, false answers)"));
        const auto* group = qobject_cast<const QGroupBox*>(on->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QStringLiteral("Reliability checks"));
        // The factory values, the rates in percent.
        EXPECT_TRUE(on->isChecked());
        // Rates are shown in percent; the 20 typed below comes back as 0.20.
        EXPECT_EQ(page->Edit("fcatchbs")->text(), QStringLiteral("11"));
        EXPECT_EQ(page->Edit("fcatchfp")->text(), QStringLiteral("5"));
        EXPECT_EQ(page->Edit("fcatchfn")->text(), QStringLiteral("4"));
        EXPECT_EQ(page->Edit("icatchmin")->text(), QStringLiteral("12"));
        const char* fields[] = {"fcatchbs", "fcatchfp", "fcatchfn", "icatchmin"};
        const char* captions[] = {"Blind-spot checks [%]", "Blank trials [%]", "Stronger flashes [%]",
                                  "At least \u2026 blind-spot checks"};
        for (size_t i = 0; i < 4; ++i) {
            bool labelled = false;
            // A field counts as labelled when some label in the group has it as buddy and has
            // exactly the expected caption.
            for (const QLabel* label : group->findChildren<QLabel*>())
                labelled |= label->buddy() == page->Edit(fields[i]) && label->text() == QString::fromUtf8(captions[i]);
            EXPECT_TRUE(labelled) << fields[i];
            EXPECT_TRUE(page->Edit(fields[i])->isEnabled()) << fields[i];
        }

        // Without catch trials the rates mean nothing: disabled, and enabled again with them.
        Click(on);
        for (const char* key : fields) EXPECT_FALSE(page->Edit(key)->isEnabled()) << key;
        EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
        Click(on);
        for (const char* key : fields) EXPECT_TRUE(page->Edit(key)->isEnabled()) << key;

        // Out of the table's range: its message, the focus on the field, the sheet stays open.
        Type(page->Edit("fcatchbs"), QStringLiteral("26"));
        Click(sheet.OkButton());
        EXPECT_TRUE(sheet.isVisible());
        ASSERT_FALSE(prompt.messages.empty());
        // The message comes from the field-rule table's RangeMessage, and the next check pins that
        // text.
        EXPECT_EQ(prompt.messages.back().text, "Blind-spot checks [%]: " + RangeMessage(*FindFieldRule("fcatchbs")));
        EXPECT_EQ(prompt.messages.back().text, "Blind-spot checks [%]: Enter an integer between 0 and 25.");
        EXPECT_EQ(sheet.focusWidget(), page->Edit("fcatchbs"));
        Type(page->Edit("fcatchbs"), QStringLiteral("20"));
        // 51 is one above the upper limit of 50.
        Type(page->Edit("icatchmin"), QStringLiteral("51"));
        Click(sheet.OkButton());
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(prompt.messages.back().text, "At least \u2026 blind-spot checks: Enter an integer between 0 and 50.");
        EXPECT_EQ(sheet.focusWidget(), page->Edit("icatchmin"));

        Type(page->Edit("icatchmin"), QStringLiteral("8"));
        Type(page->Edit("fcatchfp"), QStringLiteral("0"));
        Click(sheet.OkButton());
        EXPECT_FALSE(sheet.isVisible());
    });
    Frame().Commands().acquisition->trigger();
    EXPECT_EQ(State().theParam.icatch, 1);
    EXPECT_FLOAT_EQ(State().theParam.fcatchbs, 0.20f);
    EXPECT_FLOAT_EQ(State().theParam.fcatchfp, 0.0f);
    // The untouched rate keeps its factory value.
    EXPECT_FLOAT_EQ(State().theParam.fcatchfn, factory.fcatchfn);
    EXPECT_EQ(State().theParam.icatchmin, 8);

    // Switched off: the rates the user set stay for the day they are switched on again.
    WhenModal<CAcqDlgReg>([&](CAcqDlgReg& sheet) {
        SheetPage* page = PageNamed(sheet, "Measurement");
        EXPECT_EQ(page->Edit("fcatchbs")->text(), QStringLiteral("20"));
        // Only the checkbox is turned off; the rates and minimum stay as stored, as checked after
        // OK.
        Click(page->Check("icatch"));
        Click(sheet.OkButton());
        EXPECT_FALSE(sheet.isVisible());
    });
    Frame().Commands().acquisition->trigger();
    EXPECT_EQ(State().theParam.icatch, 0);
    EXPECT_FLOAT_EQ(State().theParam.fcatchbs, 0.20f);
    EXPECT_EQ(State().theParam.icatchmin, 8);
}

TEST_F(SettingsSheets, AStoredMeasurementShowsItsAcquisitionReadOnly) {
    gui::CChildFrame* child = MeasuredWindow();
    // With the document no longer taking measurements, its acquisition settings are view-only.
    child->Document().m_acceptsMeasurement = 0;  // as after a save or a read
    const CParam before = State().theParam;
    WhenModal<CAcqDlgReg>([&](CAcqDlgReg& sheet) {
        for (SheetPage* page : sheet.Pages()) {
            // Every line edit and every button on every page must be disabled.
            for (QLineEdit* e : page->findChildren<QLineEdit*>()) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
            for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
                EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        }
        Click(sheet.OkButton());
    });
    Frame().Commands().acquisition->trigger();
    // OK on the read-only sheet changes nothing.
    ExpectSameSettings(State().theParam, before);
}

// One wrong field never throws away the others: a time gate the apply step refuses keeps the
// sheet open on its page with the focus on it, and the distance typed on another page stays.
TEST_F(SettingsSheets, ARefusedTimeGateKeepsTheSheetOpenAndEveryOtherEdit) {
    gui::CChildFrame* child = MeasuredWindow();
    CBlinkvaleDoc& doc = child->Document();
    // Cleared first, so the modified flag checked later can only come from what the sheet applied.
    doc.SetModified(false);
    const double gateBefore = doc.m_param.dtgate;
    const std::string gateMessage =
        "Time Gating in % of Flash Separation Interval (Def. 0.95): Time Gate Range allowed 0.1 - 1.0";
    WhenModal<CAnaDlgReg>([&](CAnaDlgReg& sheet) {
        sheet.activateWindow();
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Data Analysis Parameter"));
        MaybeShoot(sheet, QStringLiteral("analysis"));
        // Static measurement: the response-map choice cannot be changed.
        for (QAbstractButton* b : sheet.IntegrationPage()->ResponseChoice()->buttons()) EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(sheet.IntegrationPage()->List()->count(), 6);  // 7 rows, at most 6 entries
        QLineEdit* gate = sheet.TimingPage()->Edit("dtgate");
        QLineEdit* distance = sheet.CalibrationPage()->Edit("fdisthead");
        sheet.Tabs()->setCurrentWidget(sheet.TimingPage());
        // 5 lies outside the allowed gate range of 0.1 to 1.0.
        Type(gate, QStringLiteral("5"));
        sheet.Tabs()->setCurrentWidget(sheet.CalibrationPage());
        Type(distance, QStringLiteral("30"));
        // Apply and OK are refused the same way: exactly one Info message, a jump back to the
        // timing page, the focus on the gate with its text selected, the distance kept, and the
        // document unchanged.
        for (QPushButton* button : {sheet.ApplyButton(), sheet.OkButton()}) {
            const size_t shown = prompt.messages.size();
            Click(button);
            EXPECT_TRUE(sheet.isVisible());
            ASSERT_EQ(prompt.messages.size(), shown + 1);
            EXPECT_EQ(prompt.messages.back().text, gateMessage);
            EXPECT_EQ(prompt.messages.back().title, "Info");
            EXPECT_EQ(prompt.messages.back().field, "dtgate");
            EXPECT_EQ(sheet.Tabs()->currentWidget(), sheet.TimingPage());
            EXPECT_EQ(sheet.focusWidget(), gate);
            EXPECT_EQ(gate->selectedText(), QStringLiteral("5"));
            EXPECT_EQ(distance->text(), QStringLiteral("30"));
            EXPECT_EQ(doc.m_param.dtgate, gateBefore);
            EXPECT_FALSE(doc.IsModified());
            // Moving away again before the next round makes the button jump back to the timing
            // page once more.
            sheet.Tabs()->setCurrentWidget(sheet.CalibrationPage());
        }
        // Corrected: OK applies both.
        sheet.Tabs()->setCurrentWidget(sheet.TimingPage());
        Type(gate, QStringLiteral("0.9"));
        Click(sheet.OkButton());
        EXPECT_FALSE(sheet.isVisible());
    });
    Frame().Commands().dataAnalysis->trigger();
    // Compared as floats, since the stored double 0.9 need not equal the literal exactly.
    EXPECT_FLOAT_EQ(static_cast<float>(doc.m_param.dtgate), 0.9f);
    EXPECT_EQ(doc.m_param.fdisthead, 30.0f);
    // The distance reaches both the working and the saved parameters.
    EXPECT_EQ(doc.m_paramSaved.fdisthead, 30.0f);
    EXPECT_TRUE(doc.IsModified());
}

// A setting changed on disk by another program (`blinkvale-cli settings set`) shows in a sheet
// opened afterwards; an edit of this program not saved yet stays on top.
TEST_F(SettingsSheets, ASheetShowsWhatAnotherProgramChangedMeanwhile) {
    const std::string path = State().settingsPath;
    // An in-memory edit that has not been saved to the settings file yet.
    State().theParam.fdisthead = 45.0f;  // ours, not written yet
    {
        // Stands in for the other program: loads the file, changes screen size and distance, and
        // saves it back.
        CParam other;
        SettingsFile file;
        file.Load(other, path, FixedSystemInfo(std::string("bob"), std::nullopt));
        other.fscreen = 37.0f;
        other.fdisthead = 60.0f;
        ASSERT_TRUE(file.Save(other, path).ok);
    }
    WhenModal<CAnaDlgReg>([&](CAnaDlgReg& sheet) {
        // The screen size written by the other program shows, but the distance shows the unsaved
        // 45, because this program's edit stays on top.
        EXPECT_EQ(sheet.CalibrationPage()->Edit("fscreen")->text(), QStringLiteral("37"));
        EXPECT_EQ(sheet.CalibrationPage()->Edit("fdisthead")->text(), QStringLiteral("45"));
        Click(sheet.CancelButton());
    });
    Frame().Commands().dataAnalysis->trigger();
    // Even after Cancel, the global parameters have taken the screen size from disk.
    EXPECT_EQ(State().theParam.fscreen, 37.0f);
    // The new document before its first run takes it too.
    ASSERT_NE(Frame().ActiveChild(), nullptr);
    EXPECT_EQ(Frame().ActiveChild()->Document().m_param.fscreen, 37.0f);
}

TEST_F(SettingsSheets, AnalysisApplyReEvaluatesAndTheResolutionFollowsTheScreen) {
    gui::CChildFrame* child = MeasuredWindow();
    CBlinkvaleDoc& doc = child->Document();
    doc.SetModified(false);
    const double windowBefore = doc.m_raw.dwindow;
    const CParam themBefore = State().theParam;
    WhenModal<CAnaDlgReg>([&](CAnaDlgReg& sheet) {
        QLineEdit* screen = sheet.CalibrationPage()->Edit("fscreen");
        screen->setFocus();
        Type(screen, QStringLiteral("40"));
        // Emitted by hand, so the sheet recomputes fpixpcm from the new screen size as it would
        // when the user types.
        emit screen->textEdited(screen->text());
        EXPECT_EQ(sheet.CalibrationPage()->Edit("fpixpcm")->text(), QStringLiteral("55.0727"));
        // An empty field is named at once while a document is active.
        screen->clear();
        // While a document is active, an emptied field is reported at once, not only on Apply.
        emit screen->textEdited(QString());
        EXPECT_EQ(prompt.messages.back().text, "Screen Size (inch or cm): Enter a number.");
        Type(screen, QStringLiteral("40"));
        // A new windisc makes Apply re-evaluate the document; the high window shows dwindow in
        // milliseconds rounded half up, e.g. 0.8996 → 899.6 + 0.5 → 900.
        Type(sheet.TimingPage()->Edit("windisc"), QStringLiteral("1"));
        Click(sheet.ApplyButton());
        EXPECT_EQ(sheet.TimingPage()->WindowHigh()->text().toInt(),
                  static_cast<int>(std::trunc(1000 * doc.m_raw.dwindow + 0.5)));
        Click(sheet.OkButton());
    });
    Frame().Commands().dataAnalysis->trigger();
    // The re-evaluation narrowed the document's window.
    EXPECT_LT(doc.m_raw.dwindow, windowBefore);
    EXPECT_EQ(doc.m_paramSaved.fscreen, 40.0f);
    EXPECT_NEAR(doc.m_paramSaved.fpixpcm, 55.07f, 0.01f);
    EXPECT_TRUE(doc.IsModified());
    // With a document active, the analysis changes go to the document, and the global settings
    // stay as they were.
    ExpectSameSettings(State().theParam, themBefore);
}

TEST_F(SettingsSheets, GraphicsCorrectionsAndCancelAfterApply) {
    // With no document open, the sheet edits the global parameters.
    Frame().OnFileClose();
    Flush();
    WhenModal<CGfxDlgReg>([&](CGfxDlgReg& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Grafics Parameter"));
        MaybeShoot(sheet, QStringLiteral("grafics"));
        SheetPage* map = PageNamed(sheet, "Map Customization");
        SheetPage* layout = PageNamed(sheet, "General Layout");
        EXPECT_EQ(layout->Edit("fborder")->text(), QStringLiteral("12"));
        Type(map->Edit("ftextshft"), QStringLiteral("5"));
        Type(layout->Edit("fborder"), QStringLiteral("20"));
        Click(sheet.ApplyButton());
        // Apply corrects 5 to the upper bound 3.00, shows the range message, and still applies.
        EXPECT_EQ(map->Edit("ftextshft")->text(), QStringLiteral("3.00"));
        EXPECT_EQ(prompt.messages.back().text, "Factor shift up Title (in Lines): Title Shift Range allowed 0.0 - 3.00");
        EXPECT_EQ(prompt.messages.back().field, "ftextshft");
        // A later change cancelled: the applied values stay.
        Type(layout->Edit("fborder"), QStringLiteral("25"));
        Type(map->Edit("ilegsteps"), QStringLiteral("21"));
        // Cancel after Apply drops only the later edits.
        Click(sheet.CancelButton());
    });
    Frame().Commands().grafics->trigger();
    EXPECT_EQ(State().theParam.ftextshft, 3.0f);
    // The applied border of 20 is stored as 0.2; the cancelled 25 is not.
    EXPECT_EQ(State().theParam.fborder, 0.2f);
}

TEST_F(SettingsSheets, ResetAndCommentFromTheMenu) {
    gui::CChildFrame* child = MeasuredWindow();
    CBlinkvaleDoc& doc = child->Document();
    doc.SetModified(false);
    WhenModal<gui::CCommentDlg>([&](gui::CCommentDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("User Comment"));
        // 257 characters, one over the 256 limit: accept is refused, and the dialog stays open
        // with a message.
        dialog.Field()->setPlainText(QString(257, QLatin1Char('a')));
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(prompt.messages.back().text, "Enter no more than 256 characters.");
        dialog.Field()->setPlainText(QStringLiteral("left eye"));
        dialog.accept();
    });
    Frame().Commands().comment->trigger();
    EXPECT_EQ(doc.m_paramSaved.comment, "left eye");
    EXPECT_TRUE(doc.IsModified());

    // Both copies are set away from the factory value, so the reset's effect can be seen.
    doc.m_param.dtgate = doc.m_paramSaved.dtgate = 0.5;
    WhenModal<gui::CResetDlg>([&](gui::CResetDlg& dialog) {
        // With a document open, the reset applies to this document by default.
        EXPECT_TRUE(dialog.ThisDocument()->isChecked());
        dialog.accept();
    });
    Frame().Commands().resetParameter->trigger();
    EXPECT_EQ(doc.m_paramSaved.dtgate, CParam().dtgate);

    // A queued "No" answers the save prompt, so closing discards the document.
    prompt.saveAnswers.push_back(gui::SaveAnswer::No);
    Frame().OnFileClose();
    Flush();
    ASSERT_EQ(Frame().ActiveChild(), nullptr);
    // With no document open, the comment command is hidden.
    EXPECT_FALSE(Frame().Commands().comment->isVisible());
    WhenModal<gui::CResetDlg>([&](gui::CResetDlg& dialog) {
        // Without a document, only "all documents" can be chosen; the dialog is rejected, so
        // nothing is reset.
        EXPECT_FALSE(dialog.ThisDocument()->isEnabled());
        EXPECT_TRUE(dialog.AllDocuments()->isChecked());
        dialog.reject();
    });
    Frame().Commands().resetParameter->trigger();
}

}  // namespace
}  // namespace bv::guitest
