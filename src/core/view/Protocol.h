#pragma once
// The protocol of a printed measurement page: heading, border, the flash grid of the run, the
// measurement parameters line by line with the notes after them, the user's comment and the
// footer.

#include <string>
#include <vector>

#include "view/PageContext.h"
#include "view/ReliabilityNote.h"

namespace bv {

// Where the download-site line of the footer points.
inline constexpr const char* kDownloadSite = "https://blinkvale.example.org";

// The parameter list from its second line on (the "File:" line is drawn apart because its
// place is kept even when it is not shown).
std::vector<std::string> ProtocolParameterLines(const PageInput& in);

// What follows the parameters, each wrapped to the list's width: the mean sensitivity S on the
// absolute scale, the blind-spot check's line when the head distance does not fit, then the
// reliability of the result (counts and verdict).
std::vector<NoteParagraph> ProtocolNotes(const PageInput& in);

// The protocol rectangle P: the lower left quarter, inside the border fraction `fborder`.
Rect ProtocolRect(const Rect& d, float fborder);

void DrawProtocol(PageContext& ctx);

}  // namespace bv
