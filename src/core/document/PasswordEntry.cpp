#include "document/PasswordEntry.h"

#include "platform/Prompt.h"
#include "util/TextCodec.h"

namespace bv {

std::optional<std::string> PasswordBytes(const std::string& utf8) {
    if (!IsCp1252Representable(utf8)) return std::nullopt;
    return Utf8ToCp1252(TruncateCp1252(utf8, 255));
}

std::optional<std::string> AskPasswordBytes(Prompt& prompt, bool showWarning) {
    for (;;) {
        const std::optional<std::string> entry = prompt.AskPassword(showWarning);
        if (!entry || entry->empty()) return std::nullopt;
        if (auto bytes = PasswordBytes(*entry)) return bytes;
        prompt.ShowMessage(kMsgPasswordCharset, "Attention", MessageIcon::Exclamation);
    }
}

}  // namespace bv
