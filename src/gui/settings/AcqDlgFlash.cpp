/*
 * Builds the "Flash Visibility" page from the SheetPage helpers. Each field, choice and colour
 * button is registered under a parameter key. UpdateEnabling later looks up the same keys with
 * Edit and Choice. The choice of periphery enhancement decides, through the
 * EnhancementFactorEnabled rule, whether the enhancement factor can be edited. The four colour
 * sets are laid out as columns of one grid.
 */
#include "gui/settings/AcqDlgFlash.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/settings/ColorButton.h"
#include "settings/PageRules.h"

namespace bv::gui {

CAcqDlgFlash::CAcqDlgFlash(QWidget* parent) : SheetPage(QStringLiteral("Flash Visibility"), parent) {
    auto* fields = new QGridLayout;
    AddRow(fields, 0, QStringLiteral("Flash Duration Time (millisec)"), "lfltime");
    AddRow(fields, 1, QStringLiteral("Variation 1st Scan"), "dvari");
    AddRow(fields, 2, QStringLiteral("Variation 2nd Scan"), "dvarf");
    AddRow(fields, 3, QStringLiteral("Variation Base Offset"), "dvaro");
    AddRow(fields, 4, QStringLiteral("rel. Brightness"), "fbright");
    AddRow(fields, 5, QStringLiteral("rel. Cross Size/Screen"), "crssdf");

    auto* enhancement = new QGroupBox(QStringLiteral("Periphery Dynamic Range Enhancement"), this);
    auto* enhancementLayout = new QGridLayout(enhancement);
    QButtonGroup* peri = AddChoice("icrsperi", {QStringLiteral("NO Enhancement (Equal Flashes\nSize && Duration, Standard)"),
                                                QStringLiteral("Linear Enhancement Size at Periphery"),
                                                QStringLiteral("Quadratic Enhancement Flash Size"),
                                                QStringLiteral("Linear Enhancement Flash Duration"),
                                                QStringLiteral("Quadratic Enhancement Flash Duration"),
                                                QStringLiteral("Lin. Enhancement Flash Size && Duration"),
                                                QStringLiteral("Quad. Enhancement Flash Size && Duration")});
    // The seven buttons fill two columns: the row is i % 4 and the column is i / 4. Buttons 0–3 go
    // into column 0, rows 0–3, and buttons 4–6 into column 1, rows 0–2. For example, i = 5 gives
    // row 1, column 1. Row 4 stays free for the factor row.
    for (int i = 0; i < 7; ++i) enhancementLayout->addWidget(peri->button(i), i % 4, i / 4);
    AddRow(enhancementLayout, 4, QStringLiteral("Factor Enhancement Periphery"), "fcrpera");
    // idClicked comes only from a click, not from setChecked, so a value that is filled in does
    // not run this.
    connect(peri, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });

    auto* sets = new QGroupBox(QStringLiteral("Selection"), this);
    auto* setGrid = new QGridLayout(sets);
    QButtonGroup* set = AddChoice("icolset", {QStringLiteral("Set 1"), QStringLiteral("Set 2"),
                                              QStringLiteral("Set 3 (free)"), QStringLiteral("Set 4 (free)")});
    // Each set has its own column (1–4): the set button in row 0, the flash colour in row 1, the
    // background colour in row 2 and the line width in row 3. Column 0 holds this row's label.
    setGrid->addWidget(new QLabel(QStringLiteral("Flash\nLinewidth"), this), 3, 0);
    for (int i = 0; i < 4; ++i) {
        setGrid->addWidget(set->button(i), 0, i + 1);
        // The keys count from 1 (iflashwidth1 to iflashwidth4), while the button index counts from
        // 0.
        QLineEdit* width = AddEdit("iflashwidth" + std::to_string(i + 1));
        // The width edits have no label of their own, so each takes its set's caption, for example
        // "Flash Linewidth (Set 3 (free))".
        width->setAccessibleName(QStringLiteral("Flash Linewidth (%1)").arg(set->button(i)->text()));
        setGrid->addWidget(width, 3, i + 1);
    }
    for (int i = 0; i < 4; ++i) {
        setGrid->addWidget(AddColour("ucolflash" + std::to_string(i + 1), QStringLiteral("Flash")), 1, i + 1);
        setGrid->addWidget(AddColour("ucolbackg" + std::to_string(i + 1), QStringLiteral("Background")), 2, i + 1);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(enhancement);
    layout->addWidget(sets);
    layout->addStretch(1);
}

void CAcqDlgFlash::UpdateEnabling() {
    // When no button is checked, checkedId gives -1, and that value goes to the rule as it is.
    Edit("fcrpera")->setEnabled(EnhancementFactorEnabled(Choice("icrsperi")->checkedId()));
}

}  // namespace bv::gui
