/*
 * The "Data Analysis Parameter" sheet of three pages. It keeps data_ from FillAnalysisSheet as its
 * working copy. A geometry edit on the calibration page runs FollowResolution. That reads the page
 * with its checks, copies the three geometry values into data_, lets FollowScreenSize update the
 * resolution and writes the result into the resolution field. ApplySheet merges the page values
 * into data_ and keeps the computed resolution. It adds the integration page's list and response
 * choices, then acts on the result of ApplyAnalysisSheet.
 */
#include "gui/settings/AnaDlgReg.h"

#include <QLineEdit>

#include "document/Document.h"
#include "gui/platform/GuiPrompt.h"
#include "gui/settings/AnaDlgCalib.h"
#include "gui/settings/AnaDlgIntg.h"
#include "gui/settings/AnaDlgTiming.h"
#include "params/FieldRules.h"

namespace bv::gui {

CAnaDlgReg::CAnaDlgReg(AppState& app, CBlinkvaleDoc* active, GuiPrompt& prompt, QWidget* parent)
    : SettingsSheet(QStringLiteral("Data Analysis Parameter"), prompt, parent),
      app_(app),
      active_(active),
      data_(FillAnalysisSheet(app, active)),
      calib_(new CAnaDlgCalib),
      integration_(new CAnaDlgIntg),
      timing_(new CAnaDlgTiming) {
    AddPage(calib_);
    AddPage(integration_);
    AddPage(timing_);
    values_ = data_.values;
    calib_->Show(data_);
    integration_->Show(data_);
    timing_->Show(data_);
    connect(calib_, &CAnaDlgCalib::geometryEdited, this, &CAnaDlgReg::FollowResolution);
}

void CAnaDlgReg::FollowResolution() {
    // The page is read with its checks, so a wrong entry is named at once.
    CParam values = values_;
    QWidget* failing = nullptr;
    const Status s = calib_->Read(values, failing);
    if (!s) {
        ShowFieldMessage(s.message, failing);
        return;
    }
    // The screen size from before this edit is passed to FollowScreenSize together with the new
    // values in data_.
    const float previous = data_.values.fscreen;
    data_.values.fscreen = values.fscreen;
    data_.values.fdisthead = values.fdisthead;
    data_.values.fldynnorm = values.fldynnorm;
    FollowScreenSize(data_, previous);
    // Only the screen size and the resolution go back into values_; distance and normalisation
    // stay in data_ until Apply reads the page again.
    values_.fscreen = data_.values.fscreen;
    values_.fpixpcm = data_.values.fpixpcm;
    QLineEdit* resolution = calib_->Edit("fpixpcm");
    // The field's signals are blocked so that writing the computed resolution does not reach any
    // listener as an edit of that field.
    const QSignalBlocker quiet(resolution);
    resolution->setText(QString::number(static_cast<double>(data_.values.fpixpcm), 'g', 6));
}

bool CAnaDlgReg::ApplySheet(CParam& values) {
    // The resolution is saved before values overwrite data_, so the page's field text never
    // replaces the computed value.
    const float resolution = data_.values.fpixpcm;
    data_.values = values;
    data_.values.fpixpcm = resolution;  // the follow-up's, never typed
    // The list selection and the response choice are not page fields, so they are taken from the
    // page here.
    integration_->Take(data_);
    switch (ApplyAnalysisSheet(app_, active_, data_, AnyPageModified())) {
        case AnalysisApply::TimeGateClamped:
            // Refused like any wrong field: the sheet stays open on it and nothing is lost.
            ShowFieldMessage(std::string(FindFieldRule("dtgate")->applyMessage), timing_->Edit("dtgate"), "Info",
                             MessageIcon::Information);
            return false;
        case AnalysisApply::NothingToApply:
            return true;
        case AnalysisApply::Applied:
            break;
    }
    // The caller's values get the values as applied, including the kept resolution.
    values = data_.values;
    // The calibration page and the timing window are shown again only for an active document whose
    // m_noMeasurement is 0.
    if (active_ != nullptr && active_->m_noMeasurement == 0) {
        calib_->Show(data_);
        timing_->ShowWindow(data_);
        emit measurementChanged();
    }
    // The warning is refreshed only while the integration page is visible.
    if (integration_->isVisible()) integration_->ShowWarning();
    return true;
}

}  // namespace bv::gui
