#pragma once
// "&Reset Parameter...": factory values for the active document, or for theParam and every
// open document.

#include "params/Param.h"

namespace bv {

class AppState;
class CBlinkvaleDoc;

enum class ResetChoice { ThisDocument = 0, AllDocumentsAndDefaults = 1 };

// One document: a document that still accepts a measurement is reset completely (comment
// emptied); a saved or read one keeps its acquisition settings and comment. The snapshot takes
// the analysis values and the graphics group, a measurement is re-evaluated, and the resolution
// follows the factory screen size on the measurement's screen.
void ResetDocument(CBlinkvaleDoc& doc);

// ThisDocument resets the active document (nothing without one); AllDocumentsAndDefaults resets
// theParam to factory values, then every open document in the order they were made.
void ResetParameters(AppState& app, CBlinkvaleDoc* active, ResetChoice choice);

}  // namespace bv
