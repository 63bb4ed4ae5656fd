/*
 * Base for settings pages and the helpers that build their fields. Each Add call creates a
 * control, names it after its key and records a binding of key, kind and control. Fill writes
 * values into the bound controls through the field rules, with filling_ set so the signals this
 * fires are not counted as edits. Read walks the bindings in the order they were added, converting
 * and checking each through its rule, and stops at the first failure. User edits go through
 * MarkChanged, which records the focus, marks the page modified, runs the page's enabling rule and
 * emits changed for the sheet.
 */
#include "gui/settings/SheetPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "gui/settings/ColorButton.h"
#include "params/FieldRules.h"

namespace bv::gui {

// Doubled ampersands are first parked as a placeholder character, single ampersands (mnemonic
// marks) are removed, and the placeholders become one "&" again. For example, "Fla&sh && Grid"
// becomes "Flash & Grid".
QString PlainCaption(QString caption) {
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // Collapses line breaks and runs of spaces into single spaces.
    caption = caption.simplified();
    // "Time Gating ... __OR__": the alternative belongs to the page's layout, not to the field.
    if (caption.endsWith(QLatin1String("__OR__"))) caption = caption.chopped(6).trimmed();
    return caption;
}

SheetPage::SheetPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {}

void SheetPage::MarkChanged() {
    // Fill's setText fires textChanged; this return keeps that from marking the page modified or
    // enabling Apply.
    if (filling_) return;
    // The focus is recorded at the moment of the edit, so ApplyNow can return the focus there
    // afterwards.
    focusAtChange_ = QApplication::focusWidget();
    modified_ = true;
    UpdateEnabling();
    emit changed();
}

// A linear search: if a key were bound twice, the first binding would be found.
const SheetPage::Binding* SheetPage::Find(std::string_view key) const {
    for (const Binding& b : bindings_)
        if (b.key == key) return &b;
    return nullptr;
}

QLineEdit* SheetPage::Edit(std::string_view key) const {
    const Binding* b = Find(key);
    // Returns null for an unknown key and for a key bound to a different kind of control.
    return b != nullptr && b->kind == Kind::Edit ? static_cast<QLineEdit*>(b->control) : nullptr;
}
QCheckBox* SheetPage::Check(std::string_view key) const {
    const Binding* b = Find(key);
    return b != nullptr && b->kind == Kind::Check ? static_cast<QCheckBox*>(b->control) : nullptr;
}
QButtonGroup* SheetPage::Choice(std::string_view key) const {
    const Binding* b = Find(key);
    return b != nullptr && b->kind == Kind::Choice ? static_cast<QButtonGroup*>(b->control) : nullptr;
}
CColorButton* SheetPage::Colour(std::string_view key) const {
    const Binding* b = Find(key);
    return b != nullptr && b->kind == Kind::Colour ? static_cast<CColorButton*>(b->control) : nullptr;
}

QLineEdit* SheetPage::AddEdit(std::string_view key) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
    const FieldRule* rule = FindFieldRule(key);
    // Only text fields get a length limit; numeric fields are limited by the width below.
    if (rule != nullptr && rule->shown == Shown::Text) edit->setMaxLength(kTextFieldChars);
    // Read skips read-only fields, so their shown value is never stored back.
    if (rule != nullptr && rule->shown == Shown::ReadOnly) edit->setEnabled(false);
    // Wide enough for the longest value the field takes, not more.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0.000000000")) + 12);
    // textChanged fires for programmatic text too; MarkChanged ignores it while filling_ is set.
    connect(edit, &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    bindings_.push_back({std::string(key), Kind::Edit, edit});
    return edit;
}

QCheckBox* SheetPage::AddCheck(std::string_view key, const QString& caption) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
    // clicked fires only for user action, not for setChecked in Fill.
    connect(box, &QCheckBox::clicked, this, [this] { MarkChanged(); });
    bindings_.push_back({std::string(key), Kind::Check, box});
    return box;
}

QButtonGroup* SheetPage::AddChoice(std::string_view key, const QStringList& captions) {
    auto* group = new QButtonGroup(this);
    group->setObjectName(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions[i], this);
        // The buttons are named after the key with _0, _1 and so on. Each button's id is its
        // caption index, which is the stored value.
        button->setObjectName(group->objectName() + QStringLiteral("_%1").arg(i));
        group->addButton(button, i);
    }
    // idClicked, like clicked, does not fire for Fill's setChecked.
    connect(group, &QButtonGroup::idClicked, this, [this] { MarkChanged(); });
    bindings_.push_back({std::string(key), Kind::Choice, group});
    return group;
}

CColorButton* SheetPage::AddColour(std::string_view key, const QString& caption) {
    auto* button = new CColorButton(caption, this);
    button->setObjectName(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
    connect(button, &CColorButton::colourClicked, this, [this] { MarkChanged(); });
    bindings_.push_back({std::string(key), Kind::Colour, button});
    return button;
}

QLineEdit* SheetPage::AddRow(QGridLayout* grid, int row, const QString& caption, std::string_view key) {
    auto* label = new QLabel(caption, this);
    label->setWordWrap(true);
    QLineEdit* edit = AddEdit(key);
    // The label's mnemonic moves the focus to the field.
    label->setBuddy(edit);
    // The field's name in messages about it (and for screen readers).
    edit->setAccessibleName(PlainCaption(caption));
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

void SheetPage::Fill(const CParam& values) {
    // filling_ covers both the loop and UpdateEnabling, so nothing either of them changes counts
    // as an edit.
    filling_ = true;
    for (const Binding& b : bindings_) {
        const FieldRule* rule = FindFieldRule(b.key);
        // A binding without a field rule is left as it is, both here and in Read.
        if (rule == nullptr) continue;
        switch (b.kind) {
            case Kind::Edit:
                static_cast<QLineEdit*>(b.control)->setText(QString::fromStdString(ShownText(*rule, values)));
                break;
            case Kind::Check:
                static_cast<QCheckBox*>(b.control)->setChecked(ShownValue(*rule, values) != 0);
                break;
            case Kind::Choice: {
                auto* group = static_cast<QButtonGroup*>(b.control);
                // The stored number is the button id: a stored 2 checks the third button, and a
                // value with no button gives null.
                QAbstractButton* button = group->button(static_cast<int>(ShownValue(*rule, values)));
                // A stored value outside the group selects nothing, as the group shows it.
                group->setExclusive(false);
                for (QAbstractButton* other : group->buttons()) other->setChecked(other == button);
                group->setExclusive(true);
                break;
            }
            case Kind::Colour:
                static_cast<CColorButton*>(b.control)->SetColour(static_cast<uint32_t>(ShownValue(*rule, values)));
                break;
        }
    }
    // The enabling rule sees the freshly filled values before filling_ is cleared.
    UpdateEnabling();
    filling_ = false;
}

Status SheetPage::Read(CParam& values, QWidget*& failing) const {
    for (const Binding& b : bindings_) {
        const FieldRule* rule = FindFieldRule(b.key);
        if (rule == nullptr) continue;
        switch (b.kind) {
            case Kind::Edit: {
                auto* edit = static_cast<QLineEdit*>(b.control);
                // Read-only fields are neither checked nor stored.
                if (rule->shown == Shown::ReadOnly) break;
                double shown = 0;
                // ReadFieldText parses and checks the text by its rule and puts the value in
                // shown.
                const Status s = ReadFieldText(*rule, edit->text().toStdString(), shown);
                // A field the mode has disabled cannot be corrected by the user: a wrong value
                // there keeps the one the set had instead of locking the sheet.
                if (!s && !edit->isEnabled()) break;
                if (!s) {
                    failing = edit;
                    return s;
                }
                // StoreShown converts the shown value back into the rule's stored form in values.
                StoreShown(*rule, shown, values);
                break;
            }
            case Kind::Check:
                // A check box is stored as 1 or 0.
                StoreShown(*rule, static_cast<QCheckBox*>(b.control)->isChecked() ? 1 : 0, values);
                break;
            case Kind::Choice: {
                const int id = static_cast<QButtonGroup*>(b.control)->checkedId();
                // Nothing selected: the value stays as it was.
                if (id >= 0) StoreShown(*rule, id, values);
                break;
            }
            case Kind::Colour:
                // The colour goes through the same double-valued path as every other field.
                StoreShown(*rule, static_cast<double>(static_cast<CColorButton*>(b.control)->Colour()), values);
                break;
        }
    }
    // On success, failing is left untouched.
    return Status::Ok();
}

void SheetPage::MakeReadOnly() {
    // findChildren searches recursively, so nested fields are disabled too. Labels stay enabled,
    // and radio buttons are caught as QAbstractButton.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w)) w->setEnabled(false);
    }
}

}  // namespace bv::gui
