/*
 * Settles which eye a measurement is of, from an eye given by the user, a blind spot located
 * during the run, or the words of the user's comment, in that order of precedence. Comment words
 * are lowercased and matched against fixed English and German lists; only standalone ASCII words
 * count. ChooseLaterality adds a warning where the given eye contradicts the located one, or the
 * located eye contradicts the comment. When none of the three names an eye, it yields no eye.
 */
#include "Laterality.h"

#include <array>
#include <cctype>
#include <string_view>

namespace bv::dicom {
namespace {

// Lowercases each byte with std::tolower; the word lists are lowercase, so this is what makes the
// matching case-blind.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

constexpr std::array<std::string_view, 5> kLeftWords = {"left", "links", "linke", "linkes", "linken"};
constexpr std::array<std::string_view, 5> kRightWords = {"right", "rechts", "rechte", "rechtes", "rechten"};

// Exact match only, so "lefty" is not taken for an eye word.
bool Contains(const std::array<std::string_view, 5>& words, std::string_view word) {
    for (std::string_view w : words) {
        if (w == word) return true;
    }
    return false;
}

}  // namespace

// Matches the whole string after lowercasing: "LEFT" counts, but " left" with a space does not.
std::optional<Eye> ParseEye(const std::string& text) {
    const std::string t = Lower(text);
    if (t == "left") return Eye::Left;
    if (t == "right") return Eye::Right;
    return std::nullopt;
}

std::optional<Eye> EyeNamedIn(const std::string& comment) {
    const std::string text = Lower(comment);
    bool left = false, right = false;
    size_t i = 0;
    while (i < text.size()) {
        // Words are runs of ASCII letters; UTF-8 bytes of other letters end a word, so
        // "rechts" inside a longer German word is not taken for the eye.
        if (!std::isalpha(static_cast<unsigned char>(text[i])) || static_cast<unsigned char>(text[i]) >= 0x80) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80 &&
               std::isalpha(static_cast<unsigned char>(text[j])))
            ++j;
        // A word touching a non-ASCII byte on either side belongs to a longer word. In
        // "rechtsäugig", the run "rechts" ends at the first byte of "ä" and is ignored; a run that
        // starts right after such a byte is ignored too.
        const bool glued = j < text.size() && static_cast<unsigned char>(text[j]) >= 0x80;
        const bool gluedBefore = i > 0 && static_cast<unsigned char>(text[i - 1]) >= 0x80;
        const std::string_view word(text.data() + i, j - i);
        if (!glued && !gluedBefore) {
            left = left || Contains(kLeftWords, word);
            right = right || Contains(kRightWords, word);
        }
        i = j;
    }
    // Both eyes named, or neither, gives no answer; "left eye, not right" therefore yields
    // nothing.
    if (left == right) return std::nullopt;
    return left ? Eye::Left : Eye::Right;
}

const char* EyeWord(Eye eye) { return eye == Eye::Left ? "left" : "right"; }

LateralityChoice ChooseLaterality(const std::optional<Eye>& given, const std::optional<Eye>& located,
                                  const std::string& comment) {
    LateralityChoice c;
    const std::optional<Eye> named = EyeNamedIn(comment);
    // A given eye wins even against the located blind spot. Only that disagreement is warned
    // about; the comment is not checked against a given eye.
    if (given) {
        c.eye = given;
        if (located && *located != *given) {
            c.warnings.push_back(std::string("The eye given is the ") + EyeWord(*given) +
                                 ", but the blind spot located during the test shows the " + EyeWord(*located) +
                                 " eye; exported as the " + EyeWord(*given) + " eye, as given.");
        }
        return c;
    }
    if (located) {
        c.eye = located;
        if (named && *named != *located) {
            c.warnings.push_back(std::string("The comment names the ") + EyeWord(*named) +
                                 " eye, but the blind spot located during the test shows the " + EyeWord(*located) +
                                 " eye; exported as the " + EyeWord(*located) + " eye.");
        }
        return c;
    }
    // As a last resort, the comment's eye is used, which may be nothing and leaves c.eye empty.
    c.eye = named;
    return c;
}

const char* LateralityCode(Eye eye) { return eye == Eye::Left ? "L" : "R"; }

}  // namespace bv::dicom
