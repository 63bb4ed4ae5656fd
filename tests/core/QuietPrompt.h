#pragma once
// A prompt for tests of whole runs: it keeps the messages, answers no question.

#include <optional>
#include <string>
#include <vector>

#include "platform/Prompt.h"

namespace bv {

class QuietPrompt final : public Prompt {
public:
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override { messages.push_back(text); }
    std::optional<std::string> AskPassword(bool) override { return std::nullopt; }
    std::optional<std::string> AskSavePath(const std::string&) override { return std::nullopt; }
    std::vector<std::string> messages;
};

}  // namespace bv
