/*
 * Builds the "General Layout" page from three titled groups of caption-and-field rows and one
 * check box. Each control is bound to a settings key, so the inherited Fill and Read show and
 * check it through that key's field rule, in the order the controls are added here.
 */
#include "gui/settings/GfxDlgLay.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace bv::gui {

CGfxDlgLay::CGfxDlgLay(QWidget* parent) : SheetPage(QStringLiteral("General Layout"), parent) {
    auto* fonts = new QGroupBox(QStringLiteral("Font Size"), this);
    auto* fontGrid = new QGridLayout(fonts);
    auto* borders = new QGroupBox(QStringLiteral("Border"), this);
    auto* borderGrid = new QGridLayout(borders);
    auto* internal = new QGroupBox(QStringLiteral("Internal Parameter"), this);
    auto* internalGrid = new QGridLayout(internal);

    // Row numbers start again at 0 in each grid. A key with no field rule is neither filled nor
    // read by the page.
    AddRow(fontGrid, 0, QStringLiteral("% of Screen Large Font"), "ffszlrg");
    AddRow(fontGrid, 1, QStringLiteral("% of Screen Small Font"), "ffszsml");
    AddRow(fontGrid, 2, QStringLiteral("% of Screen Title Font"), "ffsztit");
    AddRow(fontGrid, 3, QStringLiteral("pt Full Screen Font Size"), "ifntsz");
    AddRow(borderGrid, 0, QStringLiteral("% of Screen Map Border"), "fborder");
    AddRow(borderGrid, 1, QStringLiteral("% of Screen Print Border"), "fprtborder");
    AddRow(internalGrid, 0, QStringLiteral("Aspect Ratio Mismatch 1/(16:9)"), "fasp");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fonts);
    layout->addWidget(borders);
    layout->addWidget(internal);
    layout->addWidget(AddCheck("bflshprt", QStringLiteral("Flash Grid in Plot")));
    // The stretch takes any spare height, so the groups stay packed at the top of the tab.
    layout->addStretch(1);
}

}  // namespace bv::gui
