#pragma once
// The "Data Analysis Parameter" sheet: "Screen Calibration", "Integration" and "Timing
// Discrimination". Applied to a measurement it re-evaluates it at once and shows the new timing
// window, so settings can be tried one after the other.

#include "gui/settings/SettingsSheet.h"
#include "settings/AnalysisSheet.h"

namespace bv {
class AppState;
class CBlinkvaleDoc;
}  // namespace bv

namespace bv::gui {

class CAnaDlgCalib;
class CAnaDlgIntg;
class CAnaDlgTiming;

class CAnaDlgReg final : public SettingsSheet {
    Q_OBJECT
public:
    CAnaDlgReg(AppState& app, CBlinkvaleDoc* active, GuiPrompt& prompt, QWidget* parent);

    CAnaDlgCalib* CalibrationPage() const { return calib_; }
    CAnaDlgIntg* IntegrationPage() const { return integration_; }
    CAnaDlgTiming* TimingPage() const { return timing_; }

signals:
    // A measurement was re-evaluated: its views should repaint.
    void measurementChanged();

protected:
    bool ApplySheet(CParam& values) override;

private:
    void FollowResolution();

    AppState& app_;
    CBlinkvaleDoc* active_;
    AnalysisSheetData data_;
    CAnaDlgCalib* calib_;
    CAnaDlgIntg* integration_;
    CAnaDlgTiming* timing_;
};

}  // namespace bv::gui
