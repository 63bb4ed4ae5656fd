/*
 * Builds the "Grid Structure" page: the grid's row count, the Autogrid switch with its time
 * budget, and a radio group for the flash arrangement. UpdateEnabling passes the Autogrid state to
 * GridPageEnables and applies the two flags it returns to the row-count field and the time field.
 */
#include "gui/settings/AcqDlgGrid.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "settings/PageRules.h"

namespace bv::gui {

CAcqDlgGrid::CAcqDlgGrid(QWidget* parent) : SheetPage(QStringLiteral("Grid Structure"), parent) {
    auto* grid = new QGridLayout;
    AddRow(grid, 0, QStringLiteral("Grid Y-Dimension (No. of Flashes in vertical axis)"), "nflashy");
    grid->addWidget(AddCheck("iautogrid", QStringLiteral("Autogrid (Automatically determine Grid Size)")), 1, 0, 1, 2);
    AddRow(grid, 2, QStringLiteral("Total Measuring Time for Autogrid in Minutes"), "ftimemax");

    auto* arrangement = new QGroupBox(QStringLiteral("Flash Arrangement"), this);
    auto* radios = new QVBoxLayout(arrangement);
    QButtonGroup* group = AddChoice("isphere", {QStringLiteral("Equal Distribution (Grid Spaces constant, standard)"),
                                                QStringLiteral("High Resolution (in Center more dense)"),
                                                QStringLiteral("Spherical Correction (equal angular distribution)")});
    // The group's buttons come in the order AddChoice made them, which is the caption order, so
    // the radio column shows the same order.
    for (QAbstractButton* b : group->buttons()) radios->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(arrangement);
    layout->addStretch(1);
}

void CAcqDlgGrid::UpdateEnabling() {
    // Which field is active under Autogrid is decided only by the rule; this page only applies its
    // result.
    const GridEnables e = GridPageEnables(Check("iautogrid")->isChecked());
    Edit("nflashy")->setEnabled(e.gridY);
    Edit("ftimemax")->setEnabled(e.measuringTime);
}

}  // namespace bv::gui
