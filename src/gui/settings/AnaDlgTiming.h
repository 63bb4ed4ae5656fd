#pragma once
// "Timing Discrimination" page of the analysis sheet: the time gate, the discriminator window,
// the resulting timing window of the measurement and the longest response time plotted.

#include "gui/settings/SheetPage.h"
#include "settings/AnalysisSheet.h"

class QLineEdit;

namespace bv::gui {

class CAnaDlgTiming final : public SheetPage {
    Q_OBJECT
public:
    explicit CAnaDlgTiming(QWidget* parent = nullptr);

    void Show(const AnalysisSheetData& data);
    // The measurement's timing window after a re-evaluation.
    void ShowWindow(const AnalysisSheetData& data);
    QLineEdit* WindowLow() const { return low_; }
    QLineEdit* WindowHigh() const { return high_; }

private:
    QLineEdit* low_;
    QLineEdit* high_;
};

}  // namespace bv::gui
