/*
 * Builds a help dialog that shows one of two Markdown pages from the compiled-in Qt resource in a
 * browser with a Close button. HelpMarkdown is static, so the text can be read without building a
 * dialog.
 */
#include "gui/app/ResultsHelpDlg.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QTextBrowser>
#include <QVBoxLayout>

// Compiled into this static library; naming it keeps the linker from dropping it.
static void InitHelpResource() { Q_INIT_RESOURCE(helpdocs); }

namespace bv::gui {

QString CResultsHelpDlg::HelpMarkdown(HelpPage page) {
    // The resource is registered here, so the read works even when no dialog exists.
    InitHelpResource();
    QFile file(page == HelpPage::kTakingATest ? QStringLiteral(":/help/taking-a-test.md")
                                              : QStringLiteral(":/help/reading-the-results.md"));
    // A resource that cannot be opened gives an empty string, and the dialog shows a blank page.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

CResultsHelpDlg::CResultsHelpDlg(QWidget* parent, HelpPage page) : QDialog(parent) {
    setWindowTitle(page == HelpPage::kTakingATest ? QStringLiteral("Taking a Test") : QStringLiteral("Reading the Results"));
    text_ = new QTextBrowser(this);
    text_->setObjectName(QStringLiteral("helpText"));
    // With link opening off, clicking a link does not navigate the browser away from the page.
    text_->setOpenLinks(false);
    text_->setMarkdown(HelpMarkdown(page));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    const QFontMetrics metrics(font());
    // The size follows the font: 90 widths of 'x' by 36 line heights.
    resize(metrics.horizontalAdvance(QLatin1Char('x')) * 90, metrics.height() * 36);
}

}  // namespace bv::gui
