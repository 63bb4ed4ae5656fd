#include "gui/settings/AnaDlgCalib.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace bv::gui {

CAnaDlgCalib::CAnaDlgCalib(QWidget* parent) : SheetPage(QStringLiteral("Screen Calibration"), parent) {
    auto* circle = new QGroupBox(QStringLiteral("Angular Reference Circle"), this);
    auto* circleGrid = new QGridLayout(circle);
    auto* note = new QLabel(QStringLiteral("NOTE:\n CALIBRATION IS IMPORTANT FOR COMPARISON WITH PREVIOUS MEASUREMENTS! "), this);
    note->setWordWrap(true);
    circleGrid->addWidget(note, 0, 0, 1, 2);
    AddRow(circleGrid, 1, QStringLiteral("Screen Size (inch or cm)"), "fscreen");
    AddRow(circleGrid, 2, QStringLiteral("Distance Head to Screen (same Units as for Screen Size)"), "fdisthead");
    AddRow(circleGrid, 3, QStringLiteral("Resolution (Pixel per Unit)"), "fpixpcm");

    auto* sweep = new QGroupBox(QStringLiteral("Dynamic Flash Sweep Ramp Normalization"), this);
    auto* sweepGrid = new QGridLayout(sweep);
    AddRow(sweepGrid, 0, QStringLiteral("Flash Cross Size Reference\n(>0 fix absolut, 0=normalize)"), "fldynnorm");
    auto* usedLabel = new QLabel(QStringLiteral("Used Value"), this);
    usedValue_ = new QLineEdit(this);
    usedValue_->setObjectName(QStringLiteral("fnormused"));
    usedValue_->setEnabled(false);
    usedValue_->setMaximumWidth(Edit("fldynnorm")->maximumWidth());
    usedLabel->setBuddy(usedValue_);
    sweepGrid->addWidget(usedLabel, 1, 0);
    sweepGrid->addWidget(usedValue_, 1, 1);

    for (const char* key : {"fscreen", "fdisthead", "fldynnorm"}) {
        connect(Edit(key), &QLineEdit::textEdited, this, [this] {
            if (followResolution_) emit geometryEdited();
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(circle);
    layout->addWidget(sweep);
    layout->addStretch(1);
}

void CAnaDlgCalib::Show(const AnalysisSheetData& data) {
    const bool wasFilling = filling_;
    Fill(data.values);
    filling_ = true;
    usedValue_->setText(QString::number(static_cast<double>(data.usedValue), 'g', 6));
    filling_ = wasFilling;
    followResolution_ = data.hasDocument;
    Edit("fscreen")->setEnabled(!data.calibrationLocked);
    Edit("fdisthead")->setEnabled(!data.calibrationLocked);
}

}  // namespace bv::gui
