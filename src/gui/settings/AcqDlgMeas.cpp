/*
 * Builds the "Measurement" page: a static box, a right column with the dynamic box and the
 * reliability-check box, and a general grid below them. The automatic and dynamic check boxes are
 * resolved together. On each click, ResolveModeChecks receives the state before the click
 * (automatic_ and dynamic_) and the boxes as clicked. Its result is stored and written back to
 * both boxes. Fill resets that stored state to the loaded values. UpdateEnabling then switches
 * each group of fields on or off by MeasurementPageEnables and the catch-trial box.
 */
#include "gui/settings/AcqDlgMeas.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "settings/PageRules.h"

namespace bv::gui {

CAcqDlgMeas::CAcqDlgMeas(QWidget* parent) : SheetPage(QStringLiteral("Measurement"), parent) {
    auto* staticBox = new QGroupBox(QStringLiteral("Static Flash Mode"), this);
    auto* staticGrid = new QGridLayout(staticBox);
    auto* dynamicBox = new QGroupBox(QStringLiteral("Dynamic Flash Mode"), this);
    auto* dynamicGrid = new QGridLayout(dynamicBox);
    auto* general = new QGridLayout;

    // Made in the order the page checks them.
    staticGrid->addWidget(
        AddCheck("iautomode", QStringLiteral("Automatic Mode (Adapt Flash Size, Brightness, Separation Delay Time)")), 0,
        0, 1, 2);
    // The row numbers, not the order of creation, set the layout. For example, dlymin is made
    // after fcrsure but placed in row 1, above dlymax in row 2.
    AddRow(general, 0, QStringLiteral("No. of Scans (do it twice)"), "nscan");
    AddRow(general, 1, QStringLiteral("Average Flash Separation Time Interval (millisec)"), "dyntidf");
    AddRow(general, 2, QStringLiteral("Repeats non-seen Flashes"), "irepeatm");
    AddRow(staticGrid, 2, QStringLiteral("Max. Separation Time (sec)"), "dlymax");
    AddRow(staticGrid, 3, QStringLiteral("Multipl. Factor for secure Separation Time"), "fsecure");
    AddRow(staticGrid, 4, QStringLiteral("Multipl. Factor secure Flash Size"), "fcrsure");
    AddRow(staticGrid, 1, QStringLiteral("Min. Separation Time (sec)"), "dlymin");
    AddRow(staticGrid, 5, QStringLiteral("Increment Factor Flash Size"), "fcrsinc");
    AddRow(staticGrid, 7, QStringLiteral("Maximum Flash Size"), "crsmax");
    AddRow(staticGrid, 6, QStringLiteral("Minimum Flash Size"), "crsmin");
    AddRow(staticGrid, 9, QStringLiteral("Maximum Trials"), "icrsmax");
    AddRow(staticGrid, 8, QStringLiteral("Minimum Trials"), "icrsmin");
    AddRow(general, 3, QStringLiteral("Minimal Response Time allowed (millisec) (blocks early hits)"), "dreactime");
    dynamicGrid->addWidget(AddCheck("idynmode", QStringLiteral("Dynamic Flash (Ramping Size && Brightness)")), 0, 0, 1,
                           2);
    AddRow(dynamicGrid, 1, QStringLiteral("Min. Flash Size"), "fdycrsmin");
    AddRow(dynamicGrid, 2, QStringLiteral("Max. Flash Size"), "fdycrsmax");
    AddRow(dynamicGrid, 3, QStringLiteral("Ramp Time\n(millisec)"), "lfldytime");
    AddRow(dynamicGrid, 4, QStringLiteral("Update Interval\n(millisec)"), "idynupd");
    AddRow(dynamicGrid, 5, QStringLiteral("Min. Brightness"), "fdynbrmin");
    AddRow(dynamicGrid, 6, QStringLiteral("% Prompt Flash"), "fdynjump");
    // The stretch rows after the last field (row 7 here, row 10 in the static box) take up spare
    // height, so the fields stay at the top of a box that is taller than its content.
    dynamicGrid->setRowStretch(7, 1);
    staticGrid->setRowStretch(10, 1);

    // Under the dynamic mode's group, which is shorter than the static one's.
    auto* catchBox = new QGroupBox(QStringLiteral("Reliability checks"), this);
    auto* catchGrid = new QGridLayout(catchBox);
    catchGrid->addWidget(AddCheck("icatch", QStringLiteral("Catch trials (blind-spot checks, false answers)")), 0, 0, 1,
                         2);
    AddRow(catchGrid, 1, QStringLiteral("Blind-spot checks [%]"), "fcatchbs");
    AddRow(catchGrid, 2, QStringLiteral("Blank trials [%]"), "fcatchfp");
    AddRow(catchGrid, 3, QStringLiteral("Stronger flashes [%]"), "fcatchfn");
    AddRow(catchGrid, 4, QStringLiteral("At least \u2026 blind-spot checks"), "icatchmin");
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(dynamicBox);
    rightColumn->addWidget(catchBox);

    auto* modes = new QHBoxLayout;
    modes->addWidget(staticBox);
    modes->addLayout(rightColumn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modes);
    layout->addLayout(general);
    layout->addStretch(1);

    // The two check boxes decide together which mode wins; the rest follows in UpdateEnabling.
    for (QCheckBox* box : {Check("iautomode"), Check("idynmode")}) {
        // Clicked is not emitted by setChecked, so writing the resolved states back into the boxes
        // does not run this handler again.
        connect(box, &QCheckBox::clicked, this, [this] {
            // The first argument is the state before this click; the second is both boxes as they
            // are now, after the click.
            const ModeChecks now = ResolveModeChecks({automatic_, dynamic_},
                                                     {Check("iautomode")->isChecked(), Check("idynmode")->isChecked()});
            // The result is stored before the boxes are updated, so the next click is compared
            // with it.
            automatic_ = now.automatic;
            dynamic_ = now.dynamic;
            Check("iautomode")->setChecked(now.automatic);
            Check("idynmode")->setChecked(now.dynamic);
            UpdateEnabling();
        });
    }
}

void CAcqDlgMeas::Fill(const CParam& values) {
    SheetPage::Fill(values);
    // After the base fill, the loaded states become the "before" state. Without this, the first
    // click would be resolved against the initial false, false.
    automatic_ = Check("iautomode")->isChecked();
    dynamic_ = Check("idynmode")->isChecked();
    UpdateEnabling();
}

void CAcqDlgMeas::UpdateEnabling() {
    // The enables are computed from the boxes as they stand, which after a click are already the
    // resolved states.
    const MeasurementEnables e = MeasurementPageEnables({Check("iautomode")->isChecked(), Check("idynmode")->isChecked()});
    // All nine static-mode fields follow the one staticControls flag.
    for (const char* key : {"dlymax", "fsecure", "fcrsure", "dlymin", "fcrsinc", "crsmax", "crsmin", "icrsmax", "icrsmin"})
        Edit(key)->setEnabled(e.staticControls);
    Edit("dyntidf")->setEnabled(e.averageInterval);
    for (const char* key : {"fdycrsmin", "fdycrsmax", "lfldytime", "idynupd", "fdynbrmin", "fdynjump"})
        Edit(key)->setEnabled(e.dynamicControls);
    // The rates and the minimum mean nothing without catch trials.
    for (const char* key : {"fcatchbs", "fcatchfp", "fcatchfn", "icatchmin"})
        Edit(key)->setEnabled(Check("icatch")->isChecked());
}

}  // namespace bv::gui
