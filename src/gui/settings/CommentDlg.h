#pragma once
// "User Comment": the description of a measurement (which eye, for example), at most 256
// characters, with the caret at the start whenever the field gets the focus.

#include <QDialog>

class QPlainTextEdit;

namespace bv::gui {

class GuiPrompt;

class CCommentDlg final : public QDialog {
    Q_OBJECT
public:
    CCommentDlg(const QString& comment, GuiPrompt& prompt, QWidget* parent);
    QString Text() const;
    QPlainTextEdit* Field() const { return field_; }

public slots:
    // Refuses a text that is too long and keeps the dialog open.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GuiPrompt& prompt_;
    QPlainTextEdit* field_;
};

}  // namespace bv::gui
