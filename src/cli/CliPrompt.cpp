#include "CliPrompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "Output.h"
#include "document/DocumentFile.h"

namespace bv::cli {

void CliPrompt::Say(const std::string& text) const {
    // The document names its file under the message for the dialog; here the file leads.
    const std::string named = "\n\n" + file_;
    if (!file_.empty() && text.size() > named.size() && text.compare(text.size() - named.size(), named.size(), named) == 0) {
        FileMessage(file_, text.substr(0, text.size() - named.size()));
        return;
    }
    // A message that already names the file ("Cannot open FILE: …") is not prefixed again.
    if (file_.empty() || text.find(file_) != std::string::npos) {
        std::cerr << text << '\n';
    } else {
        FileMessage(file_, text);
    }
}

void CliPrompt::ShowMessage(const std::string& text, const std::string&, MessageIcon icon) {
    if (icon != MessageIcon::Information) ++problems_;
    Say(text);
}

std::optional<std::string> CliPrompt::AskPassword(bool showWarning) {
    if (newPassword_) {
        // A script cannot try again: a refused new password ends the entry.
        if (asked_++ > 0) {
            cancelled_ = true;
            return std::nullopt;
        }
        if (password_) return password_;
        if (!::isatty(STDIN_FILENO)) {
            cancelled_ = true;
            Say("Encryption is on: give the password for the new file with --password or BLINKVALE_PASSWORD.");
            return std::nullopt;
        }
        std::optional<std::string> typed = ReadNewPassword();
        if (!typed) cancelled_ = true;
        return typed;
    }
    // A script cannot try again: a second request means the password did not fit.
    if (showWarning || asked_++ > 0) {
        wrong_ = true;
        Say(kMsgWrongPassword);
        return std::nullopt;
    }
    if (password_) return password_;
    if (!::isatty(STDIN_FILENO)) {
        cancelled_ = true;
        Say("The file is encrypted: give its password with --password or BLINKVALE_PASSWORD.");
        return std::nullopt;
    }
    std::optional<std::string> line = ReadHiddenLine("Enter Password: ");
    if (!line || line->empty()) {
        cancelled_ = true;
        return std::nullopt;
    }
    return line;
}

std::optional<std::string> CliPrompt::AskSavePath(const std::string&) { return savePath_; }

std::optional<std::string> PasswordFromArgsOrEnv(const std::string& option) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("BLINKVALE_PASSWORD"); env != nullptr && env[0] != '\0') return std::string(env);
    return std::nullopt;
}

std::optional<std::string> ReadHiddenLine(const char* label) {
    // Echo goes off before the label shows: what is typed at once is not echoed either.
    termios old{};
    const bool restore = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::cerr << label << std::flush;
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (restore) ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << '\n';
    if (!got) return std::nullopt;
    return line;
}

std::optional<std::string> ReadNewPassword() {
    const std::optional<std::string> first = ReadHiddenLine("Enter Password: ");
    if (!first || first->empty()) return std::nullopt;
    const std::optional<std::string> second = ReadHiddenLine("Confirm Password: ");
    if (!second || *second != *first) {
        std::cerr << "The two passwords differ: nothing was enciphered.\n";
        return std::nullopt;
    }
    return first;
}

}  // namespace bv::cli
