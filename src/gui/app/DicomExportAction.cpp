#include "gui/app/DicomExportAction.h"

#include "VisualFieldDicom.h"
#include "document/Document.h"
#include "gui/platform/GuiPrompt.h"
#include "params/Param.h"

namespace bv::gui {

bool ExportDicom(const CBlinkvaleDoc& doc, const CParam& theParam, GuiPrompt& prompt, const std::string& path) {
    dicom::DicomExportOptions options;
    options.anonymous = theParam.banonym != 0;
    options.anonymousComment = theParam.bcommnt != 0;
    const Status written = dicom::WriteVisualFieldDicom(doc, options, path);
    if (!written) {
        prompt.ShowMessage(written.message, written.title, MessageIcon::Exclamation);
        return false;
    }
    return true;
}

}  // namespace bv::gui
