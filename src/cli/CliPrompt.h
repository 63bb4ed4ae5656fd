#pragma once
// The command-line face of the prompt: messages go to standard error and name the file they are
// about, the password comes from --password or BLINKVALE_PASSWORD (or, on a terminal, is typed
// without echo), and a wrong one ends the command instead of asking again.

#include <optional>
#include <string>

#include "platform/Prompt.h"

namespace bv::cli {

class CliPrompt final : public Prompt {
public:
    explicit CliPrompt(std::optional<std::string> password) : password_(std::move(password)) {}

    void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
    void ShowFileMessage(const std::string& text, const std::string& path, const std::string& title,
                         MessageIcon icon) override;
    std::optional<std::string> AskPassword(bool showWarning) override;
    // A strong file did not open: the reader's own message names both causes, nothing to add.
    std::optional<std::string> AskPasswordAfterFailedSeal() override {
        wrong_ = true;
        return std::nullopt;
    }
    std::optional<std::string> AskSavePath(const std::string& proposedName) override;

    // Messages from now on are about this file and name it.
    void SetFile(std::string path) { file_ = std::move(path); }
    // The password asked for is a new one (a file about to be enciphered): on a terminal it is
    // typed twice, and a second request is not a wrong password.
    void SetNewPasswordEntry(bool on) { newPassword_ = on; }

    bool WrongPassword() const { return wrong_; }
    // The password request ended without a password (none given, entries that differ).
    bool PasswordCancelled() const { return cancelled_; }
    // Warnings and errors shown so far (a test run's timer failures among them).
    int Problems() const { return problems_; }
    // The answer to the save-file dialog (a command names its output file up front).
    void SetSavePath(std::string path) { savePath_ = std::move(path); }

private:
    void Say(const std::string& text) const;

    std::optional<std::string> password_;
    std::string file_;
    bool newPassword_ = false;
    bool wrong_ = false;
    bool cancelled_ = false;
    int problems_ = 0;
    std::optional<std::string> savePath_;
    int asked_ = 0;
};

// The help of an option that takes a password: what it is for, and that a value given on the
// command line is visible to every user in the process list, with the way around it.
std::string PasswordOptionHelp(const std::string& purpose, bool fromEnvironment = true);

// --password when given, else BLINKVALE_PASSWORD, else nothing.
std::optional<std::string> PasswordFromArgsOrEnv(const std::string& option);

// A password typed on the terminal without echo after `label`; nothing at end of input.
std::optional<std::string> ReadHiddenLine(const char* label);

// A new password typed twice ("Enter Password:", "Confirm Password:"); nothing, with a message,
// when the two differ or the entry is empty.
std::optional<std::string> ReadNewPassword();

}  // namespace bv::cli
