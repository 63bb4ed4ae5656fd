/*
 * Turns a typed UTF-8 password into the Windows-1252 bytes the cipher uses, cut to 255 bytes. When
 * an entry has no such bytes, the prompt shows a warning and asks again.
 */
#include "document/PasswordEntry.h"

#include "platform/Prompt.h"
#include "util/TextCodec.h"

namespace bv {

std::optional<std::string> PasswordBytes(const std::string& utf8) {
    if (!IsCp1252Representable(utf8)) return std::nullopt;
    return Utf8ToCp1252(TruncateCp1252(utf8, 255));
}

namespace {

template <class Ask>
std::optional<std::string> AskUntilRepresentable(Prompt& prompt, Ask ask) {
    for (;;) {
        const std::optional<std::string> entry = ask();
        // An abort and an empty entry both end the loop with nothing, so an empty password is
        // never returned.
        if (!entry || entry->empty()) return std::nullopt;
        if (auto bytes = PasswordBytes(*entry)) return bytes;
        prompt.ShowMessage(kMsgPasswordCharset, "Attention", MessageIcon::Exclamation);
    }
}

}  // namespace

std::optional<std::string> AskPasswordBytes(Prompt& prompt, bool showWarning, bool sealed) {
    return AskUntilRepresentable(prompt, [&] {
        // The sealed wording is used only on a retry.
        return showWarning && sealed ? prompt.AskPasswordAfterFailedSeal() : prompt.AskPassword(showWarning);
    });
}

std::optional<std::string> AskNewPasswordBytes(Prompt& prompt) {
    return AskUntilRepresentable(prompt, [&] { return prompt.AskNewPassword(); });
}

}  // namespace bv
