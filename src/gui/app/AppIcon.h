#pragma once
// The program's own artwork, drawn here: the program icon (the same drawing as
// res/blinkvale.svg) and the toolbar pictures.

#include <QIcon>

namespace bv::gui {

QIcon ProgramIcon();

enum class ToolPicture { New, Open, Save, Print, About, StartTest };
QIcon ToolIcon(ToolPicture picture);

}  // namespace bv::gui
