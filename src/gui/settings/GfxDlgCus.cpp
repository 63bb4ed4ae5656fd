/*
 * Builds the "Map Customization" page: edits, check boxes and a colour button keyed by parameter
 * names, grouped into a calibration circle box, a legend box, a position box and a loose grid
 * below them.
 */
#include "gui/settings/GfxDlgCus.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "gui/settings/ColorButton.h"

namespace bv::gui {

CGfxDlgCus::CGfxDlgCus(QWidget* parent) : SheetPage(QStringLiteral("Map Customization"), parent) {
    auto* circle = new QGroupBox(QStringLiteral("Calibration Circle"), this);
    auto* circleGrid = new QGridLayout(circle);
    auto* legend = new QGroupBox(QStringLiteral("Map Legend"), this);
    auto* legendGrid = new QGridLayout(legend);
    auto* position = new QGroupBox(QStringLiteral("Map Position"), this);
    auto* positionGrid = new QGridLayout(position);
    auto* other = new QGridLayout;

    // Made in the order the page checks them.
    circleGrid->addWidget(AddCheck("circflg", QStringLiteral("Show Degree Circle")), 0, 0, 1, 2);
    // Row arguments, not the order of creation, decide placement: fmovleft is created after
    // ilegypos, yet it goes above it in row 0 of the position box.
    AddRow(circleGrid, 1, QStringLiteral("% Size of Map"), "fring");
    AddRow(other, 0, QStringLiteral("% horiz. Position Statistics"), "ilegxpos");
    AddRow(positionGrid, 1, QStringLiteral("% Screen vertic. Position"), "ilegypos");
    other->addWidget(AddCheck("isense", QStringLiteral("Show Response Time Map")), 1, 0, 1, 2);
    other->addWidget(AddCheck("colflg", QStringLiteral("Maps in Color")), 2, 0, 1, 2);
    legendGrid->addWidget(AddCheck("blegflg", QStringLiteral("Color Code Legend")), 0, 0, 1, 2);
    AddRow(legendGrid, 1, QStringLiteral("No. of Fields"), "ilegsteps");
    AddRow(legendGrid, 2, QStringLiteral("% Left Position "), "dlegposl");
    // The doubled ampersand shows one literal & in the label instead of marking a shortcut letter.
    AddRow(legendGrid, 3, QStringLiteral("% Right Position &&\nFix. Qual. % Vertical Pos."), "dlegposr");
    AddRow(positionGrid, 0, QStringLiteral("% Screen horiz. Position"), "fmovleft");
    AddRow(other, 3, QStringLiteral("Factor shift up Title (in Lines)"), "ftextshft");
    circleGrid->addWidget(AddColour("ucolcirc", QStringLiteral("Color")), 2, 0, 1, 2);

    auto* columns = new QGridLayout;
    columns->addWidget(circle, 0, 0);
    // The legend box spans both rows of the right column, beside the circle box and the position
    // box stacked on the left.
    columns->addWidget(legend, 0, 1, 2, 1);
    columns->addWidget(position, 1, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    // The loose grid holds the statistics position, the response-time and colour map checks and
    // the title shift, and sits under the boxes.
    layout->addLayout(other);
    layout->addStretch(1);
}

}  // namespace bv::gui
