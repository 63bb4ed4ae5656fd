#pragma once
// The "Grafics Parameter" sheet: "Map Customization" and "General Layout". The title shift and
// the aspect are corrected into their ranges, with a message, and then applied.

#include "gui/settings/SettingsSheet.h"

namespace bv {
class AppState;
class CBlinkvaleDoc;
}  // namespace bv

namespace bv::gui {

class CGfxDlgReg final : public SettingsSheet {
    Q_OBJECT
public:
    CGfxDlgReg(AppState& app, CBlinkvaleDoc* active, GuiPrompt& prompt, QWidget* parent);

signals:
    // The page layout of a document changed: its views should repaint.
    void layoutChanged();

protected:
    bool ApplySheet(CParam& values) override;

private:
    AppState& app_;
    CBlinkvaleDoc* active_;
};

}  // namespace bv::gui
