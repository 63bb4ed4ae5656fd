/*
 * Answers the GuiPrompt questions with Qt dialogs parented to the window given to SetParent,
 * converting between std::string and QString at each call. Paths travel as the file system's local
 * bytes through QFile::encodeName and decodeName. Every file dialog opens in the folder of the
 * last path chosen through this prompt, else the home folder. The three password questions share
 * one helper around CPasswdDlg that turns Abort and an empty entry alike into no answer. The save
 * dialogs go through AskSaveAs, except the document save, which keeps its own dialog so it can
 * turn off the overwrite question.
 */
#include "gui/platform/QtPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "document/StrongSeal.h"
#include "gui/app/AppInfo.h"
#include "gui/app/UpdateDlg.h"
#include "gui/document/PasswdDlg.h"
#include "gui/platform/FieldMessage.h"

namespace bv::gui {

std::string ToLocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromLocalPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// lastFolder_ stays empty until a file dialog first returns a path.
QString QtPrompt::StartFolder() const { return lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_; }

// Stores the folder of the chosen file; "/data/run/a.vft" gives "/data/run".
void QtPrompt::Remember(const QString& path) { lastFolder_ = QFileInfo(path).absolutePath(); }

void QtPrompt::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
    // parent_ is a QPointer, so once the window is destroyed the box opens without a parent rather
    // than with a dangling one.
    QMessageBox box(ToQtIcon(icon), QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok,
                    parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtPrompt::ShowFieldMessage(const std::string& text, const std::string& title, MessageIcon icon, QWidget* field) {
    // Without a field the message falls back to an ordinary box.
    if (field == nullptr) return ShowMessage(text, title, icon);
    ShowMessageBesideField(QString::fromStdString(text), QString::fromStdString(title), icon, field);
}

namespace {

std::optional<std::string> RunPasswordDialog(QWidget* parent, bool showWarning, bool confirm,
                                             const char* warning = nullptr) {
    CPasswdDlg dialog(parent, showWarning, confirm);
    // The given words replace the default warning; they are visible at once only when showWarning
    // is true.
    if (warning != nullptr) dialog.SetWarningText(QString::fromUtf8(warning));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QString entry = dialog.Entry();
    // An accepted empty entry is no answer, the same as Abort. A non-empty one is returned as
    // UTF-8.
    if (entry.isEmpty()) return std::nullopt;
    return entry.toStdString();
}

}  // namespace

std::optional<std::string> QtPrompt::AskPassword(bool showWarning) { return RunPasswordDialog(parent_, showWarning, false); }

std::optional<std::string> QtPrompt::AskPasswordAfterFailedSeal() {
    // Opens with the warning visible and its words replaced by kMsgSealBroken.
    return RunPasswordDialog(parent_, true, false, kMsgSealBroken);
}

// No warning, but with the confirmation field.
std::optional<std::string> QtPrompt::AskNewPassword() { return RunPasswordDialog(parent_, false, true); }

std::optional<std::string> QtPrompt::AskSavePath(const std::string& proposedName) {
    QFileDialog dialog(parent_, QStringLiteral("Save As"), StartFolder(), QString::fromLatin1(kSaveFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program refuses an existing file itself; the dialog must not offer to replace it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // A name typed without a suffix gets one: "run" becomes "run.vft".
    dialog.setDefaultSuffix(QStringLiteral("vft"));
    dialog.selectFile(FromLocalPath(proposedName));
    // On cancel, or with no file selected, there is no answer and the remembered folder is kept.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().first();
    Remember(path);
    return ToLocalPath(path);
}

SaveAnswer QtPrompt::AskSaveFile() {
    // Titled with the application name. Yes is the default, so Enter saves.
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kAppName), QStringLiteral("Save File?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
        case QMessageBox::Yes: return SaveAnswer::Yes;
        case QMessageBox::No: return SaveAnswer::No;
        // Cancel, and any other result such as closing the box, count as Cancel.
        default: return SaveAnswer::Cancel;
    }
}

bool QtPrompt::AskYesNo(const std::string& text, const std::string& title) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompt::AskOkCancel(const std::string& text, const std::string& title) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, parent_);
    box.setTextFormat(Qt::PlainText);
    // Cancel is the default, so Enter does not confirm.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

std::vector<std::string> QtPrompt::AskOpenPaths() { return AskMeasurementPaths("Open"); }

std::vector<std::string> QtPrompt::AskMeasurementPaths(const std::string& title) {
    const QStringList files = QFileDialog::getOpenFileNames(parent_, QString::fromStdString(title), StartFolder(),
                                                            QString::fromLatin1(kOpenFilter));
    std::vector<std::string> paths;
    for (const QString& f : files) paths.push_back(ToLocalPath(f));
    // Remembers the folder of the first chosen file. A cancelled dialog returns an empty vector
    // and keeps the old folder.
    if (!files.isEmpty()) Remember(files.first());
    return paths;
}

std::optional<std::string> QtPrompt::AskSaveAs(const QString& title, const QString& filter, const QString& suffix,
                                               const std::string& proposedName) {
    QFileDialog dialog(parent_, title, StartFolder(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Unlike AskSavePath, this dialog keeps its question before replacing a file.
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(FromLocalPath(proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().first();
    Remember(path);
    return ToLocalPath(path);
}

std::optional<std::string> QtPrompt::AskPagePath(const std::string& proposedName) {
    return AskSaveAs(QStringLiteral("Save Page"), QStringLiteral("PDF Files (*.pdf);;PNG Images (*.png)"),
                     QStringLiteral("pdf"), proposedName);
}

std::optional<std::string> QtPrompt::AskExportPath(const std::string& proposedName) {
    return AskSaveAs(QStringLiteral("Export PDF"), QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("pdf"),
                     proposedName);
}

std::optional<std::string> QtPrompt::AskDicomExportPath(const std::string& proposedName) {
    return AskSaveAs(QStringLiteral("Export DICOM"), QStringLiteral("DICOM Files (*.dcm)"), QStringLiteral("dcm"),
                     proposedName);
}

void QtPrompt::ShowUpdateNotice(const std::string& text, bool showLink) {
    // Modal: returns once the notice is closed.
    CUpdateDlg dialog(QString::fromStdString(text), showLink, parent_);
    dialog.exec();
}

}  // namespace bv::gui
