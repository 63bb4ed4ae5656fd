#pragma once
// How the core asks the user something or tells them something: message boxes, the password
// dialog and the save-file dialog. The desktop program shows real dialogs; the command-line
// tool and the tests answer from scripts.

#include <optional>
#include <string>

namespace bv {

enum class MessageIcon { Information, Exclamation, Warning, Error };

class Prompt {
public:
    virtual ~Prompt() = default;

    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) = 0;

    // A message about the file `path`. A dialog shows the path under the message; a tool that
    // writes lines leads with it ("FILE: message").
    virtual void ShowFileMessage(const std::string& text, const std::string& path, const std::string& title,
                                 MessageIcon icon) {
        ShowMessage(text + "\n\n" + path, title, icon);
    }

    // The "Password" dialog. `showWarning` makes " WRONG PASSWORD ! ! ! " visible. Returns the
    // entry in UTF-8, or nothing for "Abort"; an empty entry counts as "Abort".
    virtual std::optional<std::string> AskPassword(bool showWarning) = 0;

    // The "Password" dialog again after a strong file did not open: its warning says "Wrong
    // password, or the file was changed after it was saved." Same answers as AskPassword.
    virtual std::optional<std::string> AskPasswordAfterFailedSeal() { return AskPassword(true); }

    // The "Password" dialog for a password a file is about to be enciphered under and that has
    // not been used in this program run: entered twice, so that a typo cannot lock a
    // measurement away. Same answers as AskPassword; without a second field it asks once.
    virtual std::optional<std::string> AskNewPassword() { return AskPassword(false); }

    // The save-file dialog with a proposed file name; nothing when cancelled.
    virtual std::optional<std::string> AskSavePath(const std::string& proposedName) = 0;
};

// Says nothing and answers every question with "Abort" or "Cancel": for runs and tools that
// have nobody to ask.
class SilentPrompt final : public Prompt {
public:
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    std::optional<std::string> AskPassword(bool) override { return std::nullopt; }
    std::optional<std::string> AskSavePath(const std::string&) override { return std::nullopt; }
};

}  // namespace bv
