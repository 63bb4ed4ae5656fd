#pragma once
// "Reset Configuration Parameter": factory values for this document only, or for all documents
// and the defaults. Without a document only the second is possible.

#include <QDialog>

#include "settings/ResetCommand.h"

class QRadioButton;

namespace bv::gui {

class CResetDlg final : public QDialog {
    Q_OBJECT
public:
    CResetDlg(bool documentOpen, QWidget* parent);
    ResetChoice Choice() const;
    QRadioButton* ThisDocument() const { return thisDocument_; }
    QRadioButton* AllDocuments() const { return all_; }

private:
    QRadioButton* thisDocument_;
    QRadioButton* all_;
};

}  // namespace bv::gui
