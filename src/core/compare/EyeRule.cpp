/*
 * The eye of each file is worked out and the eyes of a series are checked against each other.
 * EyeFromComment splits a comment into letter runs and looks each one up with EyeWord. DecideEye
 * goes through the files in order and keeps the first eye it is given. It stops at the first file
 * that disagrees. The second overload builds the evidence from parallel vectors.
 */
#include "compare/EyeRule.h"

#include <cctype>

namespace bv {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // Cast to unsigned char because std::tolower needs a value that fits in unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<TestedEye> EyeWord(std::string_view word) {
    const std::string w = Lower(word);
    // Only whole words match, in any case.
    if (w == "left" || w == "os" || w == "links") return TestedEye::kLeft;
    if (w == "right" || w == "od" || w == "rechts") return TestedEye::kRight;
    return std::nullopt;
}

}  // namespace

const char* EyeName(TestedEye eye) { return eye == TestedEye::kLeft ? "left" : "right"; }

// Only "left" and "right" are accepted here, not the other words EyeWord knows.
std::optional<TestedEye> ParseEyeName(std::string_view text) {
    const std::string w = Lower(text);
    if (w == "left") return TestedEye::kLeft;
    if (w == "right") return TestedEye::kRight;
    return std::nullopt;
}

std::optional<TestedEye> EyeFromComment(std::string_view comment) {
    bool left = false, right = false;
    size_t i = 0;
    while (i < comment.size()) {
        // Words are runs of ASCII letters: "OD," and "(links)" count, "good" or "cost" do not.
        if (!std::isalpha(static_cast<unsigned char>(comment[i]))) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < comment.size() && std::isalpha(static_cast<unsigned char>(comment[i]))) ++i;
        if (const auto eye = EyeWord(comment.substr(start, i - start))) {
            (*eye == TestedEye::kLeft ? left : right) = true;
        }
    }
    // Naming both eyes counts the same as naming none, so "OD, then left" gives nothing.
    if (left == right) return std::nullopt;
    return left ? TestedEye::kLeft : TestedEye::kRight;
}

EyeDecision DecideEye(std::optional<TestedEye> given, const std::vector<EyeEvidence>& files) {
    EyeDecision d;
    d.eye = given;
    // Names whoever set d.eye first, for use in the error message.
    std::string namedBy = given ? "--eye" : "";
    for (const EyeEvidence& f : files) {
        const std::optional<TestedEye> named = EyeFromComment(f.comment);
        std::optional<TestedEye> eye;
        std::string source = f.name;
        if (f.located) {
            // A person may type the wrong eye; the located blind spot cannot lie about its side.
            eye = f.located;
            source = f.name + " (by its blind spot)";
            if (named && *named != *f.located) {
                d.warnings.push_back(f.name + ": the comment names the " + EyeName(*named) +
                                     " eye, but the blind spot located during the test shows the " +
                                     EyeName(*f.located) + " eye; taken as the " + EyeName(*f.located) + " eye.");
            }
        } else if (named) {
            eye = named;
        } else if (!given && f.grid) {
            eye = f.grid;
            source = f.name + " (by its blind spot)";
        }
        if (!eye) {
            // When an eye is given, a file that names no eye is simply accepted.
            if (!given) {
                d.warnings.push_back(f.name + ": the comment names no eye; taken as the same eye as the others.");
                d.unnamed = true;
            }
            continue;
        }
        // Without --eye, the first file that names an eye sets the eye for the series.
        if (!d.eye) {
            d.eye = eye;
            namedBy = source;
            continue;
        }
        // With --eye left and a file whose blind spot was located on the right, the result is
        // "Different eyes: f (by its blind spot) is of the right eye, --eye says left."
        if (*eye != *d.eye) {
            d.ok = false;
            d.error = "Different eyes: " + source + " is of the " + EyeName(*eye) + " eye, " + namedBy + " says " +
                      EyeName(*d.eye) + ". Compare only measurements of one eye.";
            return d;
        }
    }
    return d;
}

EyeDecision DecideEye(std::optional<TestedEye> given, const std::vector<std::string>& names,
                      const std::vector<std::string>& comments,
                      const std::vector<std::optional<TestedEye>>& found) {
    std::vector<EyeEvidence> files;
    // Goes by the number of comments: a missing name becomes "file k+1", extra names are ignored,
    // and `located` is never set.
    for (size_t k = 0; k < comments.size(); ++k) {
        EyeEvidence f;
        f.name = k < names.size() ? names[k] : std::string("file ") + std::to_string(k + 1);
        f.comment = comments[k];
        if (k < found.size()) f.grid = found[k];
        files.push_back(std::move(f));
    }
    return DecideEye(given, files);
}

}  // namespace bv
