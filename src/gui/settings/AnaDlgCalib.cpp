/*
 * Builds the "Screen Calibration" page. User edits of screen size, head distance or normalisation
 * raise geometryEdited, but only while followResolution_ is set, which Show takes from
 * data.hasDocument. The calibration button runs CalibrationAssistant with the sizes typed so far.
 * The assistant's results are written into the fields as if typed and marked as a change. Show
 * fills the values, displays the used normalisation value in a disabled field and locks the
 * geometry when the data calls for it.
 */
#include "gui/settings/AnaDlgCalib.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/settings/CalibrationAssistant.h"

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
    calibrate_ = new QPushButton(QStringLiteral("Cali&brate Screen..."), this);
    // Reached with Alt+B: the Tab order stays the fields' own, as the page always had it.
    calibrate_->setFocusPolicy(Qt::ClickFocus);
    circleGrid->addWidget(calibrate_, 4, 1);
    connect(calibrate_, &QPushButton::clicked, this, [this] { RunAssistant(); });

    auto* sweep = new QGroupBox(QStringLiteral("Dynamic Flash Sweep Ramp Normalization"), this);
    auto* sweepGrid = new QGridLayout(sweep);
    AddRow(sweepGrid, 0, QStringLiteral("Flash Cross Size Reference\n(>0 fix absolut, 0=normalize)"), "fldynnorm");
    auto* usedLabel = new QLabel(QStringLiteral("Used Value"), this);
    usedValue_ = new QLineEdit(this);
    // Fnormused is shown only: it is disabled and made directly rather than through AddRow, so it
    // is not registered with the page's helpers.
    usedValue_->setObjectName(QStringLiteral("fnormused"));
    usedValue_->setEnabled(false);
    // It takes the width limit of the fldynnorm field so that the two values line up.
    usedValue_->setMaximumWidth(Edit("fldynnorm")->maximumWidth());
    usedLabel->setBuddy(usedValue_);
    sweepGrid->addWidget(usedLabel, 1, 0);
    sweepGrid->addWidget(usedValue_, 1, 1);

    for (const char* key : {"fscreen", "fdisthead", "fldynnorm"}) {
        // TextEdited fires only on typing, not on setText, so RunAssistant raises the follow-up
        // itself.
        connect(Edit(key), &QLineEdit::textEdited, this, [this] {
            if (followResolution_) emit geometryEdited();
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(circle);
    layout->addWidget(sweep);
    layout->addStretch(1);
}

void CAnaDlgCalib::RunAssistant() {
    // The page's own numbers, as typed so far; a value that does not read stays for the page's checks.
    const double size = Edit("fscreen")->text().toDouble();
    const double distance = Edit("fdisthead")->text().toDouble();
    CalibrationAssistant assistant(QGuiApplication::primaryScreen(), size, distance, this);
    if (assistant.exec() != QDialog::Accepted) return;
    // Into the fields, as if typed: the page's checks, the resolution follow-up and Apply as usual.
    if (assistant.ScreenSize()) Edit("fscreen")->setText(QString::number(*assistant.ScreenSize(), 'f', 1));
    if (assistant.HeadDistance()) Edit("fdisthead")->setText(QString::number(*assistant.HeadDistance(), 'f', 1));
    // SetText emits no textEdited, so the change mark and the resolution follow-up are raised
    // here, and only when at least one value came back.
    if (assistant.ScreenSize() || assistant.HeadDistance()) {
        MarkChanged();
        if (followResolution_) emit geometryEdited();
    }
}

void CAnaDlgCalib::Show(const AnalysisSheetData& data) {
    // Filling_ is raised only for the used value's text and is then set back to what it was
    // before, so a Show reached during a fill leaves the flag as it found it.
    const bool wasFilling = filling_;
    Fill(data.values);
    filling_ = true;
    // The number is shown with six significant digits; for example, 0.0123456789 becomes
    // "0.0123457".
    usedValue_->setText(QString::number(static_cast<double>(data.usedValue), 'g', 6));
    filling_ = wasFilling;
    // Without a document, geometry edits raise no signal, so the resolution stays as loaded.
    followResolution_ = data.hasDocument;
    // A lock disables both geometry fields and the assistant together; the normalisation field
    // stays editable.
    Edit("fscreen")->setEnabled(!data.calibrationLocked);
    Edit("fdisthead")->setEnabled(!data.calibrationLocked);
    calibrate_->setEnabled(!data.calibrationLocked);
}

}  // namespace bv::gui
