#pragma once
// "Screen Calibration" page of the analysis sheet: screen size, head distance, the resolution
// that follows from them, and the flash-size normalisation of the dynamic mode.

#include "gui/settings/SheetPage.h"
#include "settings/AnalysisSheet.h"

class QLineEdit;
class QPushButton;

namespace bv::gui {

class CAnaDlgCalib final : public SheetPage {
    Q_OBJECT
public:
    explicit CAnaDlgCalib(QWidget* parent = nullptr);

    // Shows the sheet's values and results; locks the geometry of a spherical measurement.
    void Show(const AnalysisSheetData& data);
    QLineEdit* UsedValue() const { return usedValue_; }
    QPushButton* CalibrateButton() const { return calibrate_; }

signals:
    // A geometry field changed while a document is active: the sheet reads the page and lets
    // the resolution follow.
    void geometryEdited();

private:
    // The calibration assistant; its result goes into the fields like typed values.
    void RunAssistant();

    QLineEdit* usedValue_;
    QPushButton* calibrate_;
    bool followResolution_ = false;
};

}  // namespace bv::gui
