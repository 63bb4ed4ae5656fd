#pragma once
// The desktop program's questions beyond the core's Prompt: the save question when a window or
// the program closes, the OK/Cancel question before a measurement is deleted, the open and
// export dialogs, and the update notice. QtPrompt shows real dialogs; the tests answer from
// scripts.

#include <optional>
#include <string>
#include <vector>

#include "platform/Prompt.h"

class QWidget;

namespace bv::gui {

enum class SaveAnswer { Yes, No, Cancel };

class GuiPrompt : public bv::Prompt {
public:
    // "Save File?" with Yes, No and Cancel and the exclamation icon.
    virtual SaveAnswer AskSaveFile() = 0;
    // A question with OK and Cancel and the exclamation icon; true for OK.
    virtual bool AskOkCancel(const std::string& text, const std::string& title) = 0;
    // A question with Yes (the default) and No and the question icon; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& title) = 0;
    // The open dialog; empty when cancelled.
    virtual std::vector<std::string> AskOpenPaths() = 0;
    // The files of File > Compare or File > Trend, chosen in an open dialog titled `title`;
    // empty when cancelled.
    virtual std::vector<std::string> AskMeasurementPaths(const std::string& title) = 0;
    // Where a comparison or trend page is saved, as PDF or PNG; nothing when cancelled.
    virtual std::optional<std::string> AskPagePath(const std::string& proposedName) = 0;
    // Where File > Export PDF writes; nothing when cancelled.
    virtual std::optional<std::string> AskExportPath(const std::string& proposedName) = 0;
    // Where File > Export DICOM writes; nothing when cancelled.
    virtual std::optional<std::string> AskDicomExportPath(const std::string& proposedName) = 0;
    // A message about one field of a window, shown beside the field rather than over it.
    virtual void ShowFieldMessage(const std::string& text, const std::string& title, MessageIcon icon, QWidget* field) {
        (void)field;
        ShowMessage(text, title, icon);
    }
    // The update notice, modal: a new version with the link to the site, or an information
    // text without it.
    virtual void ShowUpdateNotice(const std::string& text, bool showLink) = 0;
};

}  // namespace bv::gui
