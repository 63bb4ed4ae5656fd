#pragma once
// A finished measurement lives only in memory until it is saved. RecoveryCopies keeps a copy of
// each one on disk meanwhile — in the settings folder, readable by the user alone, written
// atomically as soon as the run has been evaluated — and removes it when the measurement is
// saved or its document closes in an orderly way (the person has then decided). A copy found at
// the next start is one the program did not get to decide about: a crash, a power cut, a
// desktop that ended the program.

#include <map>
#include <string>
#include <vector>

namespace bv {
class CBlinkvaleDoc;
}

namespace bv::gui {

class GuiPrompt;

class RecoveryCopies {
public:
    // `folder` ends with a slash (the settings folder); `prompt` reports a copy that cannot be
    // written.
    RecoveryCopies(std::string folder, GuiPrompt& prompt);

    // Writes (or replaces) the copy of `doc`'s measurement. False, with a message, when it
    // cannot be written.
    bool Keep(CBlinkvaleDoc& doc);
    // `doc` was opened from the copy at `path`: that copy is now the document's.
    void Adopt(const CBlinkvaleDoc& doc, const std::string& path);
    // The measurement has been saved, or its document closes: its copy goes.
    void Forget(const CBlinkvaleDoc& doc);
    // The copy of `doc`, if it has one.
    std::string PathOf(const CBlinkvaleDoc& doc) const;

    // Copies left by an earlier program run, oldest name first (never those of this run).
    std::vector<std::string> Left() const;

private:
    std::string folder_;
    GuiPrompt& prompt_;
    std::map<const CBlinkvaleDoc*, std::string> copies_;
    int next_ = 0;
};

// The file-name start of every recovery copy in the settings folder.
inline constexpr const char* kRecoveryPrefix = "Blinkvale-unsaved-";

}  // namespace bv::gui
