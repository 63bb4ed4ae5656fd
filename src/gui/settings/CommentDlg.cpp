/*
 * A modal dialog for a measurement's free-text comment, edited in a wrapping plain-text field. OK
 * closes the dialog only once the text is within the character limit, while cancelling rejects it
 * without any check. The caller reads the result through Text.
 */
#include "gui/settings/CommentDlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "gui/platform/GuiPrompt.h"
#include "settings/CommentCommand.h"
#include "util/TextCodec.h"

namespace bv::gui {

CCommentDlg::CCommentDlg(const QString& comment, GuiPrompt& prompt, QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
    setWindowTitle(QStringLiteral("User Comment"));
    setModal(true);
    auto* label = new QLabel(QStringLiteral("Description of the Measurement e.g. left/right Eye:"), this);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("comment"));
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves the focus on to the buttons instead of putting a tab character into the comment.
    field_->setTabChangesFocus(true);
    field_->setPlainText(comment);
    field_->installEventFilter(this);
    label->setBuddy(field_);
    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    ok->setDefault(false);
    connect(box, &QDialogButtonBox::accepted, this, &CCommentDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(field_);
    layout->addWidget(box);
    resize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60, fontMetrics().height() * 12);
    field_->setFocus();
}

QString CCommentDlg::Text() const { return field_->toPlainText(); }

bool CCommentDlg::eventFilter(QObject* watched, QEvent* event) {
    // Each time the field gains focus, the caret goes back to the start of the text; the event is
    // still passed on, so focus handling itself is unchanged.
    if (watched == field_ && event->type() == QEvent::FocusIn) {
        QTextCursor cursor = field_->textCursor();
        cursor.movePosition(QTextCursor::Start);
        field_->setTextCursor(cursor);
    }
    return QDialog::eventFilter(watched, event);
}

void CCommentDlg::accept() {
    // The length is taken with Utf8Length on the text's UTF-8 form. Too long a text shows a
    // message and leaves the dialog open with the focus back in the field, so nothing is accepted.
    if (Utf8Length(Text().toStdString()) > static_cast<size_t>(kCommentMaxChars)) {
        prompt_.ShowMessage("Enter no more than " + std::to_string(kCommentMaxChars) + " characters.", "Blinkvale",
                            MessageIcon::Exclamation);
        field_->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace bv::gui
