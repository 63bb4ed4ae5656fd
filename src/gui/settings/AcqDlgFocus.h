#pragma once
// "Focus Ring" page of the acquisition sheet: size, ticks, line width, modulation, colours and
// timing of the pulsing ring the person keeps their eye on.

#include "gui/settings/SheetPage.h"

namespace bv::gui {

class CAcqDlgFocus final : public SheetPage {
    Q_OBJECT
public:
    explicit CAcqDlgFocus(QWidget* parent = nullptr);
};

}  // namespace bv::gui
