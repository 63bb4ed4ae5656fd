#pragma once
// "Integration" page of the analysis sheet: integration points, interpolation with its warning,
// and which reaction times the response map shows.

#include "gui/settings/SheetPage.h"
#include "settings/AnalysisSheet.h"

class QButtonGroup;
class QComboBox;
class QLabel;

namespace bv::gui {

class CAnaDlgIntg final : public SheetPage {
    Q_OBJECT
public:
    explicit CAnaDlgIntg(QWidget* parent = nullptr);

    void Show(const AnalysisSheetData& data);
    // The list's selection (−1: none) and the response-map choice, into the sheet's data.
    void Take(AnalysisSheetData& data) const;
    // The warning by the rule of the page's start (it does not follow every edit).
    void ShowWarning();

    QComboBox* List() const { return list_; }
    QButtonGroup* ResponseChoice() const { return response_; }
    QLabel* Warning() const { return warning_; }

private:
    QComboBox* list_;
    QButtonGroup* response_;
    QLabel* warning_;
};

}  // namespace bv::gui
