#pragma once
// A modal settings sheet: its pages as tabs, and OK, Cancel and Apply. Leaving a page, Apply and
// OK read and check the page's fields; at the first failure (or a value the apply step refuses)
// the sheet stays open, shows the failing field's page with the field's message, and the field
// gets the keyboard focus; nothing is applied and every other edit stays. Apply is enabled by a change and
// keeps the sheet open; Cancel applies nothing further.

#include <QDialog>

#include <vector>

#include "params/Param.h"
#include "platform/Prompt.h"

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

namespace bv::gui {

class GuiPrompt;
class SheetPage;

class SettingsSheet : public QDialog {
    Q_OBJECT
public:
    SettingsSheet(const QString& title, GuiPrompt& prompt, QWidget* parent);

    QTabWidget* Tabs() const { return tabs_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* ApplyButton() const { return apply_; }
    const std::vector<SheetPage*>& Pages() const { return pages_; }
    bool AnyPageModified() const;

    // Reads every page into `values` (what the sheet would apply); false with the message shown.
    bool ReadPages(CParam& values);
    // Apply as the button does; false when a field failed or the apply step refused.
    bool ApplyNow();

public slots:
    void accept() override;

protected:
    // The keyboard starts in the first field of the page on show.
    void showEvent(QShowEvent* event) override;
    void AddPage(SheetPage* page);
    // Shows the message of a field, named by its caption and placed beside it, and puts the
    // focus on the field, on its page; every other field keeps what was typed.
    void ShowFieldMessage(const std::string& message, QWidget* field, const std::string& title = "Blinkvale",
                          MessageIcon icon = MessageIcon::Exclamation);
    // The sheet's apply step, run by Apply and OK after every page was read into `values`.
    // False keeps the sheet open (a message was shown).
    virtual bool ApplySheet(CParam& values) = 0;

    GuiPrompt& prompt_;
    CParam values_;

private:
    bool ReadPage(SheetPage* page, CParam& values);
    void OnTabChange(int index);

    QTabWidget* tabs_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* apply_;
    std::vector<SheetPage*> pages_;
    int currentTab_ = 0;
    bool switchingBack_ = false;
};

}  // namespace bv::gui
