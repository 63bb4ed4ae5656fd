/*
 * Builds the "Integration" page: a list of integration points numbered from 0, an interpolation
 * switch with a warning label, and a radio group that picks which reaction times the response map
 * uses. Show rebuilds the list from data.listSize and selects the stored index if it is in range.
 * It sets the response choice and its enabled state, then updates the warning. Take writes the
 * list index and the checked response back into the sheet's data. The warning follows
 * InterpolationWarningVisible and is refreshed only when ShowWarning is called.
 */
#include "gui/settings/AnaDlgIntg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/PageRules.h"

namespace bv::gui {

CAnaDlgIntg::CAnaDlgIntg(QWidget* parent) : SheetPage(QStringLiteral("Integration"), parent) {
    auto* grid = new QGridLayout;
    auto* listLabel = new QLabel(QStringLiteral("Integration Points (Def. 1)"), this);
    list_ = new QComboBox(this);
    list_->setObjectName(QStringLiteral("integr"));
    listLabel->setBuddy(list_);
    grid->addWidget(listLabel, 0, 0);
    grid->addWidget(list_, 0, 1);
    grid->addWidget(AddCheck("interopt", QStringLiteral("Interpolation (RECOMMENED ONLY FOR INTEGRATION POINTS IS 1 OR HIGHER)")),
                    1, 0, 1, 2);
    warning_ = new QLabel(QStringLiteral("WARNING: THIS CASE IS FOR SCIENTIFIC PURPOSE ONLY ! ! !"), this);
    warning_->setObjectName(QStringLiteral("warning"));
    grid->addWidget(warning_, 2, 0, 1, 2);
    // Show's own clear, addItem and setCurrentIndex emit this signal too, which is why it raises
    // filling_ around them.
    connect(list_, &QComboBox::currentIndexChanged, this, [this] { MarkChanged(); });

    auto* responses = new QGroupBox(QStringLiteral("Response Map Data"), this);
    auto* radios = new QVBoxLayout(responses);
    response_ = new QButtonGroup(this);
    response_->setObjectName(QStringLiteral("irespjmode"));
    const QString captions[] = {QStringLiteral("Use RAMP Data Reaction Times"),
                                QStringLiteral("Use FLASH Data (PROMPT) Reaction Times")};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(captions[i], this);
        button->setObjectName(QStringLiteral("irespjmode_%1").arg(i));
        // The ids follow the captions, so checkedId gives 0 for ramp data and 1 for flash data.
        response_->addButton(button, i);
        radios->addWidget(button);
    }
    connect(response_, &QButtonGroup::idClicked, this, [this] { MarkChanged(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(responses);
    layout->addStretch(1);
}

void CAnaDlgIntg::Show(const AnalysisSheetData& data) {
    // Fill runs before filling_ is raised here and clears it at its end, so the flag is set again
    // for the list work below.
    Fill(data.values);
    filling_ = true;
    list_->clear();
    // The items are "0" to "listSize−1"; a size of 0 or less leaves the list empty.
    for (int i = 0; i < data.listSize; ++i) list_->addItem(QString::asprintf("%d", i));
    // With listSize 4, integr 2 selects index 2; integr 5 or −1 gives −1, which means no
    // selection.
    list_->setCurrentIndex(data.values.integr >= 0 && data.values.integr < data.listSize ? data.values.integr : -1);
    // Button() returns null for an id that is not in the group, such as 2 or −1, and then the
    // checked button stays as it was.
    if (QAbstractButton* b = response_->button(data.responseChoice)) b->setChecked(true);
    for (QAbstractButton* b : response_->buttons()) b->setEnabled(data.responseChoiceEnabled);
    filling_ = false;
    ShowWarning();
}

void CAnaDlgIntg::Take(AnalysisSheetData& data) const {
    data.values.integr = list_->currentIndex();
    // With no button checked, checkedId is −1, and data keeps the choice it already had.
    if (response_->checkedId() >= 0) data.responseChoice = response_->checkedId();
}

void CAnaDlgIntg::ShowWarning() {
    // An index of −1 (no selection) is passed to the rule as it is.
    warning_->setVisible(InterpolationWarningVisible(Check("interopt")->isChecked(), list_->currentIndex()));
}

}  // namespace bv::gui
