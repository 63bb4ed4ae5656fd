/*
 * Builds the "Focus Ring" page: a two-column grid of labelled fields and three check boxes, each
 * registered under its key, with a row of two colour buttons below it. The page adds no enabling
 * rules of its own.
 */
#include "gui/settings/AcqDlgFocus.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/settings/ColorButton.h"

namespace bv::gui {

CAcqDlgFocus::CAcqDlgFocus(QWidget* parent) : SheetPage(QStringLiteral("Focus Ring"), parent) {
    auto* grid = new QGridLayout;
    AddRow(grid, 0, QStringLiteral("Focus Size"), "focsz");
    AddRow(grid, 1, QStringLiteral("Focus Tick Size"), "fticksz");
    AddRow(grid, 2, QStringLiteral("Focus Linewidth (1,2 ...) (0: Automatic)"), "ifoclinewidth");
    // The check boxes span both grid columns, at rows between the fields they belong to, so each
    // one sits directly above the value it modulates.
    grid->addWidget(AddCheck("idirshrk", QStringLiteral("Shrink Modulation")), 3, 0, 1, 2);
    AddRow(grid, 4, QStringLiteral("Focus Size Modulation"), "focdiv");
    grid->addWidget(AddCheck("icynflg", QStringLiteral("Depth colored")), 5, 0, 1, 2);
    AddRow(grid, 6, QStringLiteral("No. of Colors"), "ncrcol");
    grid->addWidget(AddCheck("irotflg", QStringLiteral("Polar Rotation")), 7, 0, 1, 2);
    AddRow(grid, 8, QStringLiteral("Focus Update (millisec)"), "mtimcirc");
    AddRow(grid, 9, QStringLiteral("Loop Number"), "mfsize");
    auto* colours = new QHBoxLayout;
    colours->addWidget(AddColour("ucolfoc", QStringLiteral("Focus Color")));
    colours->addWidget(AddColour("ucoldep", QStringLiteral("Depth Color")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(colours);
    layout->addStretch(1);
}

}  // namespace bv::gui
