#pragma once
// The program's names, version text and web addresses.

#include "params/ProgramVersion.h"

namespace bv::gui {

// Stored as blnkvers at every start and shown in the About box.
inline constexpr const char* kVersionText = bv::kProgramVersionText;
// The main window's title.
inline constexpr const char* kAppTitle = "Blinkvale II";
// The title of the program's own message boxes ("Save File?", refusals of Save As).
inline constexpr const char* kAppName = "Blinkvale";
// The registry key of the original; here the organisation of QSettings (recent files).
inline constexpr const char* kOrganization = "Quellmark";

// The maker's web site, shown in and opened from the links of the About box and update notice.
inline constexpr const char* kSiteUrl = "https://blinkvale.example.org";
// Path of the two-line update file on the site; BLINKVALE_UPDATE_URL replaces the whole URL.
inline constexpr const char* kUpdatePath = "/cmo/KslkygqouPrlqnbiQ198A06.xde";
// The downloaded copy, beside the settings file.
inline constexpr const char* kUpdateFileName = "BlinkvaleVersionUpd.txt";

// Untitled documents are "Blinkvale1", "Blinkvale2", …; files are "*.vft".
inline constexpr const char* kDocumentBaseName = "Blinkvale";
inline constexpr const char* kOpenFilter = "Blinkvale Files (*.vft);;All Files (*)";
inline constexpr const char* kSaveFilter = "VFT Files (*.vft);;All Files (*)";

}  // namespace bv::gui
