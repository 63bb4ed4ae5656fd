#pragma once
// A password as the file cipher uses it: the Windows-1252 bytes of what the user typed, at most
// 255 of them so that the text and its NUL fit the 256-byte password block.

#include <optional>
#include <string>

namespace bv {

class Prompt;

inline constexpr const char* kMsgPasswordCharset =
    "The password may only contain characters of the Western European (Windows-1252) character set.";

// Asks through the password dialog until the entry can be represented: a character without a
// Windows-1252 byte would silently become '?', and a file would open with another password
// than the one typed. Nothing on "Abort" or an empty entry.
// `sealed`: the file is under the strong protection, whose retry names both causes a failed
// attempt can have.
std::optional<std::string> AskPasswordBytes(Prompt& prompt, bool showWarning, bool sealed = false);
// The same for a new password a file is about to be enciphered under (entered twice).
std::optional<std::string> AskNewPasswordBytes(Prompt& prompt);

// The same conversion for a password given without a dialog (command line, environment);
// nothing when it cannot be represented.
std::optional<std::string> PasswordBytes(const std::string& utf8);

}  // namespace bv
