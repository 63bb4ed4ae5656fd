/*
 * Builds the "Timing Discrimination" page and fills it from an AnalysisSheetData. Show loads the
 * parameter edits and the timing window together. ShowWindow refreshes only the two read-only
 * window fields, so a re-evaluated measurement can update them without touching the other edits.
 */
#include "gui/settings/AnaDlgTiming.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace bv::gui {

CAnaDlgTiming::CAnaDlgTiming(QWidget* parent) : SheetPage(QStringLiteral("Timing Discrimination"), parent) {
    // Grid row numbers set the layout, not the order of creation: dtgate is in row 0, windisc in
    // row 1, the note in row 2, the window in row 3, proc_freq in row 4 and imaxdly in row 5.
    auto* grid = new QGridLayout;
    // Made in the order the page checks them.
    AddRow(grid, 4, QStringLiteral("Processor Sub-Frequency (MHz) used for Timing"), "proc_freq");
    AddRow(grid, 0, QStringLiteral("Time Gating in % of Flash Separation Interval (Def. 0.95)    __OR__"), "dtgate");
    AddRow(grid, 1, QStringLiteral("Factor for Discriminator Window on average Response Time (Def. 3.)"), "windisc");
    auto* note = new QLabel(QStringLiteral("(Note, Timing Window taken whichever of both is shorter!)"), this);
    grid->addWidget(note, 2, 0, 1, 2);

    auto* windowLabel = new QLabel(QStringLiteral("Resulting Timing Window in millisec"), this);
    low_ = new QLineEdit(this);
    high_ = new QLineEdit(this);
    low_->setObjectName(QStringLiteral("windowLow"));
    high_->setObjectName(QStringLiteral("windowHigh"));
    auto* window = new QHBoxLayout;
    for (QLineEdit* e : {low_, high_}) {
        e->setEnabled(false);
        // This needs the dtgate edit to exist already, so the loop must stay after that AddRow.
        e->setMaximumWidth(Edit("dtgate")->maximumWidth());
    }
    window->addWidget(low_);
    window->addWidget(new QLabel(QStringLiteral("-"), this));
    window->addWidget(high_);
    window->addStretch(1);
    grid->addWidget(windowLabel, 3, 0);
    grid->addLayout(window, 3, 1);
    AddRow(grid, 5, QStringLiteral("Maximal Response Time for Plots only"), "imaxdly");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
}

void CAnaDlgTiming::Show(const AnalysisSheetData& data) {
    Fill(data.values);
    ShowWindow(data);
}

void CAnaDlgTiming::ShowWindow(const AnalysisSheetData& data) {
    // The previous flag is restored rather than cleared, so a caller that is itself filling keeps
    // it raised.
    const bool was = filling_;
    filling_ = true;
    low_->setText(QString::number(data.windowLowMs));
    high_->setText(QString::number(data.windowHighMs));
    filling_ = was;
}

}  // namespace bv::gui
