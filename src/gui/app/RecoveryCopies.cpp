/*
 * Keeps a map from each open document's address to the path of its recovery copy in the settings
 * folder. Keep names a path on a document's first call and writes through the document, reporting
 * a failure through the prompt. Adopt and Forget change the map, and Forget also deletes the file.
 * Left scans the folder for copies that no document of this run holds and no running process owns.
 * An entry stays in the map until Forget is called for that document.
 */
#include "gui/app/RecoveryCopies.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "document/Document.h"
#include "gui/platform/GuiPrompt.h"
#include "params/SettingsLocation.h"

namespace bv::gui {

RecoveryCopies::RecoveryCopies(std::string folder, GuiPrompt& prompt) : folder_(std::move(folder)), prompt_(prompt) {}

bool RecoveryCopies::Keep(CBlinkvaleDoc& doc) {
    // operator[] creates an empty path for a document not seen before, and that empty path is what
    // triggers naming: process 4711's first document gets folder_ + kRecoveryPrefix +
    // "4711-1.vft".
    std::string& path = copies_[&doc];
    if (path.empty()) {
        // The process id keeps two programs running at once from writing over each other's copies.
        path = folder_ + kRecoveryPrefix + std::to_string(::getpid()) + "-" + std::to_string(++next_) + ".vft";
    }
    // If the folder cannot be created, no write is tried and the failure carries its own error
    // text. The path stays in the map either way, so a later Keep reuses the same name.
    const WriteResult written =
        EnsureParentDirectory(path) ? doc.WriteRecoveryCopy(path) : WriteResult{false, false, "no settings folder"};
    if (!written.ok) {
        prompt_.ShowMessage("The measurement could not be kept in a recovery copy (" + path + ": " + written.error +
                                "). Save it before you go on.",
                            "Attention", MessageIcon::Exclamation);
        return false;
    }
    return true;
}

void RecoveryCopies::Adopt(const CBlinkvaleDoc& doc, const std::string& path) { copies_[&doc] = path; }

void RecoveryCopies::Forget(const CBlinkvaleDoc& doc) {
    const auto it = copies_.find(&doc);
    if (it == copies_.end()) return;
    std::error_code ec;
    // The error-code form keeps a missing or undeletable file from throwing, and the entry is
    // erased regardless.
    std::filesystem::remove(it->second, ec);
    copies_.erase(it);
}

std::string RecoveryCopies::PathOf(const CBlinkvaleDoc& doc) const {
    const auto it = copies_.find(&doc);
    return it == copies_.end() ? std::string() : it->second;
}

std::vector<std::string> RecoveryCopies::Left() const {
    std::vector<std::string> found;
    std::error_code ec;
    // An empty folder means the current directory. A folder that cannot be read sets ec, ends the
    // loop at once and gives an empty result.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.empty() ? "." : folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kRecoveryPrefix, 0) != 0 || entry.path().extension() != ".vft") continue;
        if (!entry.is_regular_file(ec)) continue;
        // A copy of a program that is still running (a second window of Blinkvale) is not left.
        const long pid = std::strtol(name.c_str() + std::char_traits<char>::length(kRecoveryPrefix), nullptr, 10);
        // Signal 0 only probes. Success, or EPERM (the process exists but belongs to another
        // user), means its owner is alive.
        if (pid > 0 && pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
        const std::string path = entry.path().string();
        bool ours = false;
        for (const auto& [doc, mine] : copies_) ours = ours || mine == path;
        if (!ours) found.push_back(path);
    }
    // The order is that of the full path text.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace bv::gui
