#pragma once
// The "Acquisition Parameter" sheet: "Measurement", "Grid Structure", "Flash Visibility" and
// "Focus Ring". A stored measurement's settings are shown read-only.

#include "gui/settings/SettingsSheet.h"

namespace bv {
class AppState;
class CBlinkvaleDoc;
}  // namespace bv

namespace bv::gui {

class CAcqDlgReg final : public SettingsSheet {
    Q_OBJECT
public:
    CAcqDlgReg(AppState& app, CBlinkvaleDoc* active, GuiPrompt& prompt, QWidget* parent);

protected:
    bool ApplySheet(CParam& values) override;

private:
    AppState& app_;
    CBlinkvaleDoc* active_;
};

}  // namespace bv::gui
