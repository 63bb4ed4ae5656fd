#pragma once
// One tab page of a settings sheet and the helper every page builds its fields with. A field is
// bound to a settings key: the field rules of the core decide how it is shown, read and checked,
// so no page repeats a range or a message. The page reads its fields in the order they were
// added, which is the order it validates them in.

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "params/Param.h"
#include "util/Status.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace bv::gui {

class CColorButton;

// A caption as plain text: no mnemonic marks, one line, without the page's "__OR__".
QString PlainCaption(QString caption);

class SheetPage : public QWidget {
    Q_OBJECT
public:
    explicit SheetPage(const QString& title, QWidget* parent = nullptr);

    const QString& Title() const { return title_; }
    bool IsModified() const { return modified_; }

    // Shows `values` in every bound field, without counting it as a change, then the page's own
    // enabling rule.
    virtual void Fill(const CParam& values);
    // Reads every bound field into `values` in order. At the first failure: the message, and
    // `failing` is the field to give the keyboard focus to; nothing after it is read.
    Status Read(CParam& values, QWidget*& failing) const;
    // Disables every control of the page (a stored measurement's acquisition settings).
    void MakeReadOnly();

    QLineEdit* Edit(std::string_view key) const;
    QCheckBox* Check(std::string_view key) const;
    QButtonGroup* Choice(std::string_view key) const;
    CColorButton* Colour(std::string_view key) const;
    // The control that had the keyboard focus at the last change.
    QWidget* FocusAtLastChange() const { return focusAtChange_; }

signals:
    void changed();

protected:
    // A change of a field: remembers the focus, marks the page modified, tells the sheet.
    void MarkChanged();
    virtual void UpdateEnabling() {}

    QLineEdit* AddEdit(std::string_view key);
    QCheckBox* AddCheck(std::string_view key, const QString& caption);
    // A radio group; the buttons are laid out by the caller.
    QButtonGroup* AddChoice(std::string_view key, const QStringList& captions);
    CColorButton* AddColour(std::string_view key, const QString& caption);
    // A caption with its field on one row of a grid.
    QLineEdit* AddRow(QGridLayout* grid, int row, const QString& caption, std::string_view key);

    bool filling_ = false;

private:
    enum class Kind { Edit, Check, Choice, Colour };
    struct Binding {
        std::string key;
        Kind kind;
        QObject* control;
    };
    const Binding* Find(std::string_view key) const;

    QString title_;
    std::vector<Binding> bindings_;
    bool modified_ = false;
    QWidget* focusAtChange_ = nullptr;
};

}  // namespace bv::gui
