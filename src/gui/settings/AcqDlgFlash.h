#pragma once
// "Flash Visibility" page of the acquisition sheet: flash duration, variation, brightness and
// size, the enhancement at the periphery, and the four colour sets.

#include "gui/settings/SheetPage.h"

namespace bv::gui {

class CAcqDlgFlash final : public SheetPage {
    Q_OBJECT
public:
    explicit CAcqDlgFlash(QWidget* parent = nullptr);

protected:
    void UpdateEnabling() override;
};

}  // namespace bv::gui
