#pragma once
// GuiPrompt with real dialogs: QMessageBox for messages and questions, CPasswdDlg for the
// password, QFileDialog for paths, CUpdateDlg for the update notice. Texts are shown as plain
// text, never interpreted as markup (they carry file names and server text).

#include <QPointer>
#include <QString>
#include <QWidget>

#include "gui/platform/GuiPrompt.h"

namespace bv::gui {

class QtPrompt final : public GuiPrompt {
public:
    // The window the dialogs belong to (the main frame once it exists).
    void SetParent(QWidget* parent) { parent_ = parent; }
    QWidget* Parent() const { return parent_; }

    void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
    void ShowFieldMessage(const std::string& text, const std::string& title, MessageIcon icon, QWidget* field) override;
    std::optional<std::string> AskPassword(bool showWarning) override;
    std::optional<std::string> AskPasswordAfterFailedSeal() override;
    std::optional<std::string> AskNewPassword() override;
    std::optional<std::string> AskSavePath(const std::string& proposedName) override;
    SaveAnswer AskSaveFile() override;
    bool AskOkCancel(const std::string& text, const std::string& title) override;
    bool AskYesNo(const std::string& text, const std::string& title) override;
    std::vector<std::string> AskOpenPaths() override;
    std::vector<std::string> AskMeasurementPaths(const std::string& title) override;
    std::optional<std::string> AskPagePath(const std::string& proposedName) override;
    std::optional<std::string> AskExportPath(const std::string& proposedName) override;
    std::optional<std::string> AskDicomExportPath(const std::string& proposedName) override;
    void ShowUpdateNotice(const std::string& text, bool showLink) override;

private:
    // The folder the next file dialog opens in: the last one used, else the home folder.
    QString StartFolder() const;
    void Remember(const QString& path);
    // A save dialog: `suffix` is added to a name without one.
    std::optional<std::string> AskSaveAs(const QString& title, const QString& filter, const QString& suffix,
                                         const std::string& proposedName);

    QPointer<QWidget> parent_;
    QString lastFolder_;
};

// File names between Qt and the core's std::string paths (the file system's own bytes).
std::string ToLocalPath(const QString& path);
QString FromLocalPath(const std::string& path);

}  // namespace bv::gui
