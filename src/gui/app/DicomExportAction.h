#pragma once
// File > Export DICOM: the measurement of a document as a DICOM visual-field object, with the
// privacy options of the program's settings. The eye comes from the comment.

#include <string>

namespace bv {
class CBlinkvaleDoc;
class CParam;
}  // namespace bv

namespace bv::gui {

class GuiPrompt;

// Writes `path`; a refusal or failure is shown through `prompt` and gives false.
bool ExportDicom(const CBlinkvaleDoc& doc, const CParam& theParam, GuiPrompt& prompt, const std::string& path);

}  // namespace bv::gui
