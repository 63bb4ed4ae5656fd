// The dialogs as the user meets them: the password dialog through the real prompt, the Privacy
// dialog through Options > Cryptography, the update notice and the About box with their link.
// Modal dialogs are answered from a zero timer inside their own event loop.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QFile>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>

#include <array>
#include <functional>

#include "GuiTestSupport.h"
#include "document/PasswordEntry.h"
#include "gui/app/AboutDlg.h"
#include "gui/app/AppInfo.h"
#include "gui/app/HypStat.h"
#include "gui/app/ResultsHelpDlg.h"
#include "gui/app/UpdateDlg.h"
#include "gui/document/PasswdDlg.h"
#include "gui/document/PrivacyDlg.h"
#include "gui/platform/QtPrompt.h"

namespace bv::guitest {
namespace {

using gui::CPasswdDlg;
using gui::CPrivacyDlg;

// Help › Reading the Results shows the documentation's text, with what the page cannot tell.
using HelpMenu = ShellTest;

// The documentation file is read from the source tree, so the dialog's text and the docs cannot
// drift apart without this test failing.
TEST_F(HelpMenu, ReadingTheResultsShowsTheDocumentationsText) {
    QFile doc(QStringLiteral(BLINKVALE_SOURCE_DIR "/docs/reading-the-results.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    EXPECT_EQ(gui::CResultsHelpDlg::HelpMarkdown(), QString::fromUtf8(doc.readAll()));
    // WhenModal only schedules a zero timer, so it must come before the trigger below; the answer
    // runs inside the dialog's own event loop that the trigger opens.
    WhenModal<gui::CResultsHelpDlg>([&](gui::CResultsHelpDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Reading the Results"));
        const QString shown = dlg.Text()->toPlainText();
        for (const char* phrase : {"not a diagnosis", "-99.9", "blind spot", "Eye Fixation Quality", "Valid Hits:",
                                   "Fixation losses", "Reliability not measured", "n/a", "1.96 times"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(phrase))) << phrase;
    });
    // Opens the modal dialog; control returns here only after the scheduled answer has run and the
    // dialog has been closed.
    Frame().Commands().readingResults->trigger();
}

// Help › Taking a Test shows its documentation's text: the three steps with their commands, and
// the way back to a window where a test starts.
TEST_F(HelpMenu, TakingATestShowsTheDocumentationsText) {
    QFile doc(QStringLiteral(BLINKVALE_SOURCE_DIR "/docs/taking-a-test.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    // With no argument, HelpMarkdown gives the Reading the Results text (as compared above);
    // kTakingATest selects this page's text.
    EXPECT_EQ(gui::CResultsHelpDlg::HelpMarkdown(gui::HelpPage::kTakingATest), QString::fromUtf8(doc.readAll()));
    WhenModal<gui::CResultsHelpDlg>([&](gui::CResultsHelpDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Taking a Test"));
        const QString shown = dlg.Text()->toPlainText();
        for (const char* phrase : {"Configuration \u203a Calibrate Screen", "Cover one eye", "Comment", "Start Test",
                                   "Activate one New Document Window to start!", "File \u203a New", "Save File?"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(phrase))) << phrase;
    });
    // Beside Reading the Results in the Help menu.
    QMenu* help = nullptr;
    // Top-level menus are found by their text, including the ampersand that marks the mnemonic.
    for (QAction* top : Frame().menuBar()->actions())
        if (top->text() == QStringLiteral("&Help")) help = top->menu();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->actions().contains(Frame().Commands().takingTest));
    EXPECT_TRUE(help->actions().contains(Frame().Commands().readingResults));
    // Triggered last, so the menu checks run first and the modal loop opened here is where the
    // scheduled answer runs.
    Frame().Commands().takingTest->trigger();
}

// A new password is typed twice: OK with two different entries keeps the dialog open, clears the
// second entry and says why; the same entry twice is taken.
TEST(PasswordDialog, ANewPasswordMustBeTypedTwice) {
    // The real prompt, with no ShellTest, so these are the dialogs the program itself builds.
    gui::QtPrompt prompt;
    // Counts the clicks that ran; two at the end shows the answer went past the first failed OK.
    int attempts = 0;
    WhenModal<CPasswdDlg>([&](CPasswdDlg& dlg) {
        ASSERT_NE(dlg.ConfirmField(), nullptr);
        EXPECT_EQ(dlg.ConfirmField()->echoMode(), QLineEdit::Password);
        dlg.EntryField()->setText(QStringLiteral("geheim"));
        dlg.ConfirmField()->setText(QStringLiteral("gehiem"));
        Click(dlg.OkButton());
        ++attempts;
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.MismatchLabel()->isVisible());
        EXPECT_TRUE(dlg.ConfirmField()->text().isEmpty());
        dlg.ConfirmField()->setText(QStringLiteral("geheim"));
        Click(dlg.OkButton());
        ++attempts;
    });
    // AskNewPassword opens the dialog with a confirm field; the second click, with matching
    // entries, is the one that returns "geheim".
    EXPECT_EQ(prompt.AskNewPassword(), std::optional<std::string>("geheim"));
    EXPECT_EQ(attempts, 2);

    // Opening a file keeps the single field.
    WhenModal<CPasswdDlg>([&](CPasswdDlg& dlg) {
        EXPECT_EQ(dlg.ConfirmField(), nullptr);
        // Rejecting the single-field dialog must give no password, checked by the nullopt below.
        dlg.reject();
    });
    EXPECT_EQ(prompt.AskPassword(false), std::nullopt);
}

// Replaces the link's way of opening the site for one test.
class OpenedUrls {
public:
    // While an instance lives, each opened link is recorded here and reported as opened, so no
    // browser starts.
    OpenedUrls() {
        gui::CHypStat::SetOpener([this](const QUrl& url) {
            urls.push_back(url.toString().toStdString());
            return true;
        });
    }
    // Puts back an opener that captures nothing, so a link clicked after the test cannot reach
    // this destroyed object.
    ~OpenedUrls() { gui::CHypStat::SetOpener([](const QUrl&) { return false; }); }
    std::vector<std::string> urls;
};

TEST(PasswordDialog, AnswersThroughTheRealPrompt) {
    struct Case {
        bool warning;
        const char* entry;
        bool ok;
        std::optional<std::string> expected;
    };
    // Two cases open with the wrong-password warning and two without; one answers with an empty
    // entry and one with Abort.
    const Case cases[] = {
        {false, "geheim", true, "geheim"},
        {true, "zweiter Versuch", true, "zweiter Versuch"},
        {false, "", true, std::nullopt},  // an empty entry counts as Abort
        {true, "typed", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        gui::QtPrompt prompt;
        // Starts opposite to the expected value, so if the dialog never opens the check at the end
        // fails instead of passing by default.
        bool warningShown = !c.warning;
        WhenModal<CPasswdDlg>([&](CPasswdDlg& dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Password"));
            EXPECT_EQ(dlg.EntryField()->echoMode(), QLineEdit::Password);
            EXPECT_EQ(dlg.EntryField()->maxLength(), 255);
            EXPECT_EQ(dlg.focusWidget(), dlg.EntryField());
            bool labelled = false;
            for (QLabel* label : dlg.findChildren<QLabel*>()) labelled |= label->text() == QStringLiteral("Enter Password:");
            EXPECT_TRUE(labelled);
            // Only visibility tells the two modes apart; the warning text checked next is the same
            // in both.
            warningShown = dlg.WarningLabel()->isVisible();
            EXPECT_EQ(dlg.WarningLabel()->text(), QStringLiteral(" WRONG PASSWORD ! ! ! "));
            dlg.EntryField()->setText(QString::fromUtf8(c.entry));
            Click(c.ok ? dlg.OkButton() : dlg.AbortButton());
        });
        // AskPassword opens the dialog here; the answer scheduled just above is what it returns.
        EXPECT_EQ(prompt.AskPassword(c.warning), c.expected);
        EXPECT_EQ(warningShown, c.warning);
    }
}

TEST(MessageBoxes, SaveQuestionAndMessagesOfTheRealPrompt) {
    gui::QtPrompt prompt;
    const std::pair<QMessageBox::StandardButton, gui::SaveAnswer> answers[] = {
        {QMessageBox::Yes, gui::SaveAnswer::Yes},
        {QMessageBox::No, gui::SaveAnswer::No},
        {QMessageBox::Cancel, gui::SaveAnswer::Cancel},
    };
    for (const auto& [button, expected] : answers) {
        // The button is copied by an init-capture because a structured binding cannot be captured
        // directly by a lambda before C++20.
        WhenModal<QMessageBox>([button = button](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Blinkvale"));
            EXPECT_EQ(box.text(), QStringLiteral("Save File?"));
            EXPECT_EQ(box.icon(), QMessageBox::Warning);
            EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            Click(box.button(button));
        });
        // Each pass opens a fresh box; the clicked standard button must map to the matching
        // SaveAnswer.
        EXPECT_EQ(prompt.AskSaveFile(), expected);
    }

    // Texts carry file names: they are never read as markup.
    WhenModal<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Attention"));
        // Plain text keeps "<b>x</b>" in the file name shown as typed rather than as bold.
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.text(), QStringLiteral("Unexpected file format.\n/home/<b>x</b>.vft"));
        Click(box.button(QMessageBox::Ok));
    });
    // ShowMessage opens its box only here, after the answer above was scheduled.
    prompt.ShowMessage("Unexpected file format.\n/home/<b>x</b>.vft", "Attention", MessageIcon::Exclamation);
}

TEST(UpdateNotice, MessageAsPlainTextLinkOnlyForANewVersion) {
    // Installed before any dialog, so the link click at the end is recorded rather than opening
    // the site.
    OpenedUrls opened;
    const QString text = QStringLiteral("<b>News</b> from the server");
    gui::CUpdateDlg info(text, false, nullptr);
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Update Information Blinkvale"));
    EXPECT_EQ(info.Message()->text(), text);
    EXPECT_EQ(info.Message()->textFormat(), Qt::PlainText);
    // isVisibleTo is used because the dialog is never shown; plain isVisible would be false for
    // every child.
    EXPECT_FALSE(info.Link()->isVisibleTo(&info));
    EXPECT_EQ(info.SkipButton()->text(), QStringLiteral("SKIP"));

    // The second argument being true is what makes the link appear, as shown against the first
    // dialog.
    gui::CUpdateDlg version(QStringLiteral("NEW VERSION"), true, nullptr);
    ASSERT_TRUE(version.Link()->isVisibleTo(&version));
    const QFont font = version.Link()->font();
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(version.Link()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(version.Link()->cursor().shape(), Qt::PointingHandCursor);
    Click(version.Link());
    // Exactly one URL, the site address, shows the click reached the opener once.
    EXPECT_EQ(opened.urls, std::vector<std::string>{gui::kSiteUrl});
}

TEST(AboutBox, VersionTextByLanguageAndSiteLink) {
    OpenedUrls opened;
    // The second argument picks the text language; with 0 the text is filled, with 1 below it is
    // empty.
    gui::CAboutDlg about("Blinkvale II, Version 2.3.2", 0, nullptr);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Blinkvale"));
    EXPECT_EQ(about.Version()->text(), QStringLiteral("Blinkvale II, Version 2.3.2"));
    EXPECT_TRUE(about.Text()->isReadOnly());
    EXPECT_TRUE(about.Text()->toPlainText().contains(QStringLiteral("numbness")));
    Click(about.Link());
    EXPECT_EQ(opened.urls, std::vector<std::string>{gui::kSiteUrl});

    gui::CAboutDlg second("Blinkvale II, Version 2.3.2", 1, nullptr);
    EXPECT_TRUE(second.Text()->toPlainText().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Privacy

using PrivacyDialog = ShellTest;

TEST_F(PrivacyDialog, OkStoresTheOptionsAndMarksDocumentsWhoseFilesChangeForm) {
    CBlinkvaleDoc& plain = MeasuredWindow()->Document();
    // The encryption set on this document's own parameters is what later keeps it from being
    // marked modified, since its file form already matches.
    CBlinkvaleDoc& enciphered = MeasuredWindow()->Document();
    enciphered.m_param.iencrypt = 1;
    plain.SetModified(false);
    enciphered.SetModified(false);
    // Set before the dialog opens, so the anonymous box starts checked and unchecking it shows the
    // change reaching the stored value.
    State().theParam.banonym = 1;

    WhenModal<CPrivacyDlg>([&](CPrivacyDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Privacy"));
        EXPECT_TRUE(dlg.AnonymousBox()->isChecked());
        EXPECT_FALSE(dlg.EncryptBox()->isChecked());
        EXPECT_EQ(dlg.SessionEntry()->echoMode(), QLineEdit::Password);
        dlg.AnonymousBox()->setChecked(false);
        dlg.CommentBox()->setChecked(true);
        dlg.EncryptBox()->setChecked(true);
        dlg.SessionBox()->setChecked(true);
        dlg.SessionEntry()->setText(QString::fromUtf8("pässwort"));
        dlg.SessionConfirm()->setText(QString::fromUtf8("pässwort"));
        Click(dlg.OkButton());
    });
    // The Cryptography command opens the Privacy dialog, where the scheduled answer fills it and
    // clicks OK.
    Frame().Commands().cryptography->trigger();

    // A reference, so it reads the options as OK left them.
    const CParam& p = State().theParam;
    EXPECT_EQ(p.banonym, 0);
    EXPECT_EQ(p.bcommnt, 1);
    EXPECT_EQ(p.iencrypt, 1);
    EXPECT_EQ(p.isesspwd, 1);
    // The single byte E4 in the expected string is the one-byte form of ä.
    EXPECT_EQ(State().sessionPassword, "p\xE4sswort");  // Windows-1252
    // Switching encryption on changes the form of this unencrypted document's next save, so it is
    // marked modified.
    EXPECT_TRUE(plain.IsModified());
    EXPECT_FALSE(enciphered.IsModified());
}

TEST_F(PrivacyDialog, TheStrongEnciphermentIsChosenOnlyWithEncryptionAndChangesEncipheredFiles) {
    CBlinkvaleDoc& plain = MeasuredWindow()->Document();
    CBlinkvaleDoc& enciphered = MeasuredWindow()->Document();
    enciphered.m_param.iencrypt = 1;
    // With encryption already on, the strong and compatible choices start enabled, as checked
    // inside the dialog.
    State().theParam.iencrypt = 1;
    plain.SetModified(false);
    enciphered.SetModified(false);

    WhenModal<CPrivacyDlg>([&](CPrivacyDlg& dlg) {
        // The factory choice is the compatible one; both choices follow "Encrypt Data".
        EXPECT_TRUE(dlg.CompatibleButton()->isChecked());
        EXPECT_TRUE(dlg.StrongButton()->isEnabled());
        // Turning encryption off disables the strong choice; turning it back on re-enables it
        // before it is chosen.
        dlg.EncryptBox()->setChecked(false);
        EXPECT_FALSE(dlg.StrongButton()->isEnabled());
        dlg.EncryptBox()->setChecked(true);
        dlg.StrongButton()->setChecked(true);
        Click(dlg.OkButton());
    });
    Frame().Commands().cryptography->trigger();

    // The strong choice is stored as icipher 1.
    EXPECT_EQ(State().theParam.icipher, 1);
    EXPECT_TRUE(enciphered.IsModified());  // its next save is strong
    EXPECT_TRUE(plain.IsModified());       // its next save is enciphered at all

    // Reopening shows the stored choice; Abort must leave it as it was.
    WhenModal<CPrivacyDlg>([&](CPrivacyDlg& dlg) {
        EXPECT_TRUE(dlg.StrongButton()->isChecked());
        Click(dlg.AbortButton());
    });
    Frame().Commands().cryptography->trigger();
    EXPECT_EQ(State().theParam.icipher, 1);
}

TEST_F(PrivacyDialog, ANewSessionPasswordTypedDifferentlyTwiceIsRefused) {
    WhenModal<CPrivacyDlg>([&](CPrivacyDlg& dlg) {
        dlg.SessionBox()->setChecked(true);
        dlg.SessionEntry()->setText(QStringLiteral("lang und sicher"));
        dlg.SessionConfirm()->setText(QStringLiteral("lang und sicehr"));
        // Different entries on OK keep the dialog open and clear the confirm field; WhenModal then
        // rejects the still-open dialog.
        Click(dlg.OkButton());
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.SessionConfirm()->text().isEmpty());
    });
    Frame().Commands().cryptography->trigger();
    // The fixture's prompt records every message, and Showed matches a part of its text.
    EXPECT_TRUE(prompt.Showed("The two entries of the session password differ"));
    // Neither the option nor the password is stored after the refusal.
    EXPECT_EQ(State().theParam.isesspwd, 0);
    EXPECT_TRUE(State().sessionPassword.empty());
}

TEST_F(PrivacyDialog, AbortAndUnusablePasswordsChangeNothing) {
    CBlinkvaleDoc& doc = MeasuredWindow()->Document();
    doc.SetModified(false);
    State().sessionPassword = "alt";
    // A reference, so the comparison at the end reads the options as they are after both dialogs.
    const CParam& p = State().theParam;
    // A copy of the four options taken before either dialog opens, for the comparison at the end.
    const std::array<int32_t, 4> before = {p.banonym, p.bcommnt, p.iencrypt, p.isesspwd};

    WhenModal<CPrivacyDlg>([&](CPrivacyDlg& dlg) {
        // The entry is filled from the session password set just above.
        EXPECT_EQ(dlg.SessionEntry()->text(), QStringLiteral("alt"));
        dlg.EncryptBox()->setChecked(true);
        dlg.AnonymousBox()->setChecked(true);
        Click(dlg.AbortButton());
    });
    Frame().Commands().cryptography->trigger();

    // A character a file password cannot hold is refused, and the dialog stays open.
    WhenModal<CPrivacyDlg>([&](CPrivacyDlg& dlg) {
        dlg.EncryptBox()->setChecked(true);
        // Characters outside the one-byte form a file password holds are refused on OK.
        dlg.SessionEntry()->setText(QString::fromUtf8("密码"));
        dlg.SessionConfirm()->setText(QString::fromUtf8("密码"));
        Click(dlg.OkButton());
        EXPECT_TRUE(dlg.isVisible());
        // The dialog stays open after the refusal, so Abort closes it and stores nothing.
        Click(dlg.AbortButton());
    });
    Frame().Commands().cryptography->trigger();

    EXPECT_TRUE(prompt.Showed(kMsgPasswordCharset));
    EXPECT_EQ((std::array<int32_t, 4>{p.banonym, p.bcommnt, p.iencrypt, p.isesspwd}), before);
    EXPECT_EQ(State().sessionPassword, "alt");
    // The document is still unmodified, since neither dialog changed the options that decide its
    // file form.
    EXPECT_FALSE(doc.IsModified());
}

}  // namespace
}  // namespace bv::guitest
