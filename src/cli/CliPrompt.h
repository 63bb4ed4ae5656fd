#pragma once
// The command-line face of the prompt: messages go to standard error, the password comes from
// --password or BLINKVALE_PASSWORD (or, on a terminal, is typed without echo), and a wrong one
// ends the command instead of asking again.

#include <optional>
#include <string>

#include "platform/Prompt.h"

namespace bv::cli {

class CliPrompt final : public Prompt {
public:
    explicit CliPrompt(std::optional<std::string> password) : password_(std::move(password)) {}

    void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
    std::optional<std::string> AskPassword(bool showWarning) override;
    std::optional<std::string> AskSavePath(const std::string& proposedName) override;

    bool WrongPassword() const { return wrong_; }
    // The answer to the save-file dialog (a command names its output file up front).
    void SetSavePath(std::string path) { savePath_ = std::move(path); }

private:
    std::optional<std::string> password_;
    bool wrong_ = false;
    std::optional<std::string> savePath_;
    int asked_ = 0;
};

// --password when given, else BLINKVALE_PASSWORD, else nothing.
std::optional<std::string> PasswordFromArgsOrEnv(const std::string& option);

}  // namespace bv::cli
