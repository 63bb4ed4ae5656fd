#pragma once
// "Map Customization" page of the graphics sheet: degree circle, legend, map and statistics
// positions, which maps and in colour, and the title shift.

#include "gui/settings/SheetPage.h"

namespace bv::gui {

class CGfxDlgCus final : public SheetPage {
    Q_OBJECT
public:
    explicit CGfxDlgCus(QWidget* parent = nullptr);
};

}  // namespace bv::gui
