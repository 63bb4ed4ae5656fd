#pragma once
// "General Layout" page of the graphics sheet: font sizes, borders, the aspect correction and
// the flash grid in the print-out.

#include "gui/settings/SheetPage.h"

namespace bv::gui {

class CGfxDlgLay final : public SheetPage {
    Q_OBJECT
public:
    explicit CGfxDlgLay(QWidget* parent = nullptr);
};

}  // namespace bv::gui
