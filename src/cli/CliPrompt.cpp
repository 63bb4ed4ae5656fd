#include "CliPrompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "document/DocumentFile.h"

namespace bv::cli {

void CliPrompt::ShowMessage(const std::string& text, const std::string&, MessageIcon) {
    std::cerr << text << '\n';
}

std::optional<std::string> CliPrompt::AskPassword(bool showWarning) {
    // A script cannot try again: a second request means the password did not fit.
    if (showWarning || asked_++ > 0) {
        wrong_ = true;
        std::cerr << kMsgWrongPassword << '\n';
        return std::nullopt;
    }
    if (password_) return password_;
    if (!::isatty(STDIN_FILENO)) {
        std::cerr << "The file is encrypted: give its password with --password or BLINKVALE_PASSWORD.\n";
        return std::nullopt;
    }
    std::cerr << "Enter Password: " << std::flush;
    termios old{};
    const bool restore = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (restore) ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << '\n';
    if (line.empty()) return std::nullopt;
    return line;
}

std::optional<std::string> CliPrompt::AskSavePath(const std::string&) { return savePath_; }

std::optional<std::string> PasswordFromArgsOrEnv(const std::string& option) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("BLINKVALE_PASSWORD"); env != nullptr && env[0] != '\0') return std::string(env);
    return std::nullopt;
}

}  // namespace bv::cli
