#pragma once
// "Grid Structure" page of the acquisition sheet: rows of the flash grid, Autogrid and the
// flash arrangement.

#include "gui/settings/SheetPage.h"

namespace bv::gui {

class CAcqDlgGrid final : public SheetPage {
    Q_OBJECT
public:
    explicit CAcqDlgGrid(QWidget* parent = nullptr);

protected:
    void UpdateEnabling() override;
};

}  // namespace bv::gui
