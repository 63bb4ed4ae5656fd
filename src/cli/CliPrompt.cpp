/*
 * Implements the command-line Prompt. Messages go to standard error, prefixed with the file
 * through FileMessage once SetFile has named one, and every message that is not information counts
 * as a problem. AskPassword answers at most one request per command, from the given password or
 * from a hidden terminal line, and treats a second request as a wrong password, or as a cancelled
 * entry for a new password. The free functions supply the password option's help text, the lookup
 * of --password and the environment, and echo-free terminal reading.
 */
#include "CliPrompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "Output.h"
#include "document/DocumentFile.h"

namespace bv::cli {

// Before SetFile, the text is printed on its own line without a file name.
void CliPrompt::Say(const std::string& text) const {
    if (file_.empty()) {
        std::cerr << text << '\n';
    } else {
        FileMessage(file_, text);
    }
}

void CliPrompt::ShowFileMessage(const std::string& text, const std::string& path, const std::string&,
                                MessageIcon icon) {
    // Information messages are shown but not counted in problems_.
    if (icon != MessageIcon::Information) ++problems_;
    FileMessage(path, text);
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
    // An empty typed line ends the entry as cancelled rather than trying an empty password.
    if (!line || line->empty()) {
        cancelled_ = true;
        return std::nullopt;
    }
    return line;
}

std::optional<std::string> CliPrompt::AskSavePath(const std::string&) { return savePath_; }

std::string PasswordOptionHelp(const std::string& purpose, bool fromEnvironment) {
    return purpose + ". Visible to every user in the process list: " +
           (fromEnvironment ? "prefer BLINKVALE_PASSWORD, or leave it out and type it when asked on a terminal"
                            : "on a terminal, leave it out and type it when asked");
}

std::optional<std::string> PasswordFromArgsOrEnv(const std::string& option) {
    if (!option.empty()) return option;
    // An empty option counts as not given, and an empty variable counts as unset; a non-empty
    // option wins over the environment.
    if (const char* env = std::getenv("BLINKVALE_PASSWORD"); env != nullptr && env[0] != '\0') return std::string(env);
    return std::nullopt;
}

std::optional<std::string> ReadHiddenLine(const char* label) {
    // Echo goes off before the label shows: what is typed at once is not echoed either.
    termios old{};
    // tcgetattr fails when standard input is no terminal; echo is then left alone and the line is
    // read as it comes.
    const bool restore = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::cerr << label << std::flush;
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    // Echo is restored even when getline fails.
    if (restore) ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // The user's Enter was not echoed, so the newline is printed here.
    std::cerr << '\n';
    if (!got) return std::nullopt;
    return line;
}

std::optional<std::string> ReadNewPassword() {
    const std::optional<std::string> first = ReadHiddenLine("Enter Password: ");
    // An empty first entry ends silently, without asking for confirmation.
    if (!first || first->empty()) return std::nullopt;
    const std::optional<std::string> second = ReadHiddenLine("Confirm Password: ");
    if (!second || *second != *first) {
        std::cerr << "The two passwords differ: nothing was enciphered.\n";
        return std::nullopt;
    }
    return first;
}

}  // namespace bv::cli
