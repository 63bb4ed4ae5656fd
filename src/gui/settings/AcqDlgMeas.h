#pragma once
// "Measurement" page of the acquisition sheet: static (automatic) and dynamic flash modes,
// separation times, response time, repeats and scans, and the catch trials that tell how far a
// result can be trusted ("Reliability checks").

#include "gui/settings/SheetPage.h"

namespace bv::gui {

class CAcqDlgMeas final : public SheetPage {
    Q_OBJECT
public:
    explicit CAcqDlgMeas(QWidget* parent = nullptr);
    void Fill(const CParam& values) override;

protected:
    void UpdateEnabling() override;

private:
    // The two modes as they were before the last click.
    bool automatic_ = false;
    bool dynamic_ = false;
};

}  // namespace bv::gui
