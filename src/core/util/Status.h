#pragma once
// Failures travel as values carrying the user-facing text and the caption of its message box.

#include <string>

namespace bv {

struct Status {
    bool ok = true;
    std::string message;  // the text a message box shows; empty when there is nothing to tell
    std::string title;    // its caption: "Attention", "Warning", "Error", ...

    static Status Ok() { return {}; }
    static Status Fail(std::string text, std::string caption = "Attention") {
        return Status{false, std::move(text), std::move(caption)};
    }
    explicit operator bool() const { return ok; }
};

}  // namespace bv
