/*
 * Bridges the export command to the DICOM writer. The two privacy flags of the settings become the
 * writer's options, and a failed write is shown with the writer's own title and message. After a
 * successful write, every warning the writer collected is shown in one box.
 */
#include "gui/app/DicomExportAction.h"

#include <string>
#include <vector>

#include "VisualFieldDicom.h"
#include "document/Document.h"
#include "gui/platform/GuiPrompt.h"
#include "params/Param.h"

namespace bv::gui {

bool ExportDicom(const CBlinkvaleDoc& doc, const CParam& theParam, GuiPrompt& prompt, const std::string& path) {
    dicom::DicomExportOptions options;
    options.anonymous = theParam.banonym != 0;
    options.anonymousComment = theParam.bcommnt != 0;
    std::vector<std::string> warnings;
    const Status written = dicom::WriteVisualFieldDicom(doc, options, path, &warnings);
    if (!written) {
        prompt.ShowMessage(written.message, written.title, MessageIcon::Exclamation);
        return false;
    }
    // The eye was settled against a name that disagreed: the person should know.
    std::string text;
    // Warnings are joined one per line, with no leading break; an empty list shows no box.
    for (const std::string& w : warnings) text += (text.empty() ? "" : "\n") + w;
    if (!text.empty()) prompt.ShowMessage(text, "Export DICOM", MessageIcon::Warning);
    return true;
}

}  // namespace bv::gui
