#pragma once
// Messages of the focus thread: shown by the GUI thread's prompt as soon as that thread is
// free. The call returns at once, so the focus thread never waits for the GUI thread (which
// may be holding a flash or waiting for the focus thread to end).

#include <optional>
#include <string>

#include "platform/Prompt.h"

class QObject;

namespace bv::gui {

class QtThreadPrompt final : public bv::Prompt {
public:
    // `target` lives on the GUI thread; the message is shown there by `prompt`.
    QtThreadPrompt(QObject* target, bv::Prompt& prompt) : target_(target), prompt_(prompt) {}

    void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
    // Questions need the answer at once: from another thread there is none.
    std::optional<std::string> AskPassword(bool) override { return std::nullopt; }
    std::optional<std::string> AskSavePath(const std::string&) override { return std::nullopt; }

private:
    QObject* target_;
    bv::Prompt& prompt_;
};

}  // namespace bv::gui
