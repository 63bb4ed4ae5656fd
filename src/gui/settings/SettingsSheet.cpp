/*
 * Base for modal settings dialogs. Subclasses add pages with AddPage and set values_, the last
 * applied set; every read works on a copy of it. Apply and OK both go through ApplyNow, which
 * reads all pages, then runs the subclass's ApplySheet, and only then stores the copy back.
 * Switching tabs validates the page being left and switches back on failure. switchingBack_ keeps
 * that programmatic switch, and the one in ShowFieldMessage, from re-running the check.
 */
#include "gui/settings/SettingsSheet.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/platform/GuiPrompt.h"
#include "gui/settings/SheetPage.h"

namespace bv::gui {

SettingsSheet::SettingsSheet(const QString& title, GuiPrompt& prompt, QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
    setWindowTitle(title);
    setModal(true);
    tabs_ = new QTabWidget(this);
    auto* box = new QDialogButtonBox(this);
    ok_ = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cancel_ = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    apply_ = box->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
    ok_->setDefault(true);
    // Apply stays disabled until a page reports its first change.
    apply_->setEnabled(false);
    connect(ok_, &QPushButton::clicked, this, &SettingsSheet::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { ApplyNow(); });
    connect(tabs_, &QTabWidget::currentChanged, this, &SettingsSheet::OnTabChange);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(box);
}

void SettingsSheet::AddPage(SheetPage* page) {
    pages_.push_back(page);
    tabs_->addTab(page, page->Title());
    // Tab goes through the page's fields, then to the buttons (the pages were made after them).
    QWidget* last = page;
    // Walks the focus chain from the page until it leaves the page's descendants, so last ends as
    // the page's final widget in the chain, or the page itself.
    for (QWidget* w = page->nextInFocusChain(); page->isAncestorOf(w); w = w->nextInFocusChain()) last = w;
    // The buttons are linked again after every page, so they follow the most recently added page.
    setTabOrder(last, ok_);
    setTabOrder(ok_, cancel_);
    setTabOrder(cancel_, apply_);
    // After a change, Apply becomes the default button, so Enter then applies instead of closing
    // with OK.
    connect(page, &SheetPage::changed, this, [this] {
        apply_->setEnabled(true);
        apply_->setDefault(true);
    });
}

void SettingsSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QWidget* page = tabs_->currentWidget();
    // Stops when the chain leaves the page or wraps back to it. The first enabled widget that
    // accepts Tab focus gets the focus; a page with none leaves it where Qt put it.
    for (QWidget* w = page->nextInFocusChain(); w != page && page->isAncestorOf(w); w = w->nextInFocusChain()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool SettingsSheet::AnyPageModified() const {
    for (const SheetPage* page : pages_)
        if (page->IsModified()) return true;
    return false;
}

void SettingsSheet::ShowFieldMessage(const std::string& message, QWidget* field, const std::string& title,
                                     MessageIcon icon) {
    for (SheetPage* page : pages_) {
        // Brings the field's page to the front. The flag makes OnTabChange return early, so
        // currentTab_ is updated here by hand to stay in step.
        if (page->isAncestorOf(field) && tabs_->currentWidget() != page) {
            switchingBack_ = true;
            tabs_->setCurrentWidget(page);
            currentTab_ = tabs_->currentIndex();
            switchingBack_ = false;
        }
    }
    auto focusField = [field] {
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    };
    // Focused before the message too: the window gives the focus back to it when the box closes.
    focusField();
    // AddRow sets this name from the field's caption.
    const QString name = field->accessibleName();
    // With a name, the message reads for example "Aspect Ratio Mismatch 1/(16:9): " followed by
    // the text. An unnamed field shows the bare message.
    prompt_.ShowFieldMessage(name.isEmpty() ? message : name.toStdString() + ": " + message, title, icon, field);
    // Focused again after the box closes, in case closing it moved the focus elsewhere.
    focusField();
}

bool SettingsSheet::ReadPage(SheetPage* page, CParam& values) {
    QWidget* failing = nullptr;
    const Status s = page->Read(values, failing);
    if (s) return true;
    // Uses the default title and the exclamation icon.
    ShowFieldMessage(s.message, failing);
    return false;
}

bool SettingsSheet::ReadPages(CParam& values) {
    // The page on show is read first, as the user sees it; then the others in order.
    if (!ReadPage(static_cast<SheetPage*>(tabs_->currentWidget()), values)) return false;
    // All pages write into the same values. If a key is bound on two pages, the later read wins.
    for (SheetPage* page : pages_)
        if (page != tabs_->currentWidget() && !ReadPage(page, values)) return false;
    return true;
}

void SettingsSheet::OnTabChange(int index) {
    if (switchingBack_) return;
    // Leaving a page reads it: a page with a wrong field cannot be left.
    auto* left = static_cast<SheetPage*>(tabs_->widget(currentTab_));
    // The page is read into a throwaway copy: only whether it reads cleanly matters here, and
    // values_ stays untouched.
    CParam scratch = values_;
    QWidget* failing = nullptr;
    // Nothing is checked when there was no previous page or the same tab is selected again.
    if (left != nullptr && left != tabs_->widget(index)) {
        const Status s = left->Read(scratch, failing);
        if (!s) {
            switchingBack_ = true;
            // Going back emits currentChanged again; the flag makes that nested call return at
            // once.
            tabs_->setCurrentIndex(currentTab_);
            switchingBack_ = false;
            ShowFieldMessage(s.message, failing);
            return;
        }
    }
    currentTab_ = index;
}

bool SettingsSheet::ApplyNow() {
    // Works on a copy, so a failed read or a refused apply leaves values_ exactly as it was.
    CParam values = values_;
    if (!ReadPages(values)) return false;
    if (!ApplySheet(values)) return false;
    // Only a full success makes the read values the new baseline for later tab checks and applies.
    values_ = values;
    // The keyboard focus goes back to where the user last changed something.
    QWidget* focus = static_cast<SheetPage*>(tabs_->currentWidget())->FocusAtLastChange();
    // The remembered widget may be null, disabled or hidden by now, and then the focus stays where
    // it is.
    if (focus != nullptr && focus->isEnabled() && focus->isVisible()) focus->setFocus();
    return true;
}

void SettingsSheet::accept() {
    // OK closes the dialog only if the apply succeeded; otherwise it stays open with the message
    // shown.
    if (ApplyNow()) QDialog::accept();
}

}  // namespace bv::gui
