/*
 * Modal dialog that asks whether a configuration reset applies to the open document only or to all
 * documents and the defaults. The two radio buttons share one parent, so they are mutually
 * exclusive. The caller reads Choice() after the dialog is accepted.
 */
#include "gui/settings/ResetDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace bv::gui {

CResetDlg::CResetDlg(bool documentOpen, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Reset Configuration Parameter"));
    setModal(true);
    thisDocument_ = new QRadioButton(QStringLiteral("Apply to this Document only"), this);
    all_ = new QRadioButton(QStringLiteral("Apply to ALL Documents and DEFAULTS"), this);
    // With no document open, the first option cannot be picked and the next line checks the
    // second, so Choice() can only report all documents.
    thisDocument_->setEnabled(documentOpen);
    (documentOpen ? thisDocument_ : all_)->setChecked(true);
    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(thisDocument_);
    layout->addWidget(all_);
    layout->addWidget(box);
}

// Any state other than the second button being checked counts as this document. The constructor
// checks one of the two.
ResetChoice CResetDlg::Choice() const {
    return all_->isChecked() ? ResetChoice::AllDocumentsAndDefaults : ResetChoice::ThisDocument;
}

}  // namespace bv::gui
