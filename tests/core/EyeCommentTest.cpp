// The eye a run's located blind spot shows, added to a comment that names none.

#include <gtest/gtest.h>

#include <string>

#include "compare/EyeComment.h"
#include "settings/CommentCommand.h"

namespace bv {
namespace {

TEST(EyeComment, TheLocatedEyeIsAddedOnlyWhereTheCommentNamesNone) {
    constexpr auto kLeft = TestedEye::kLeft;
    constexpr auto kRight = TestedEye::kRight;
    struct Case {
        std::string comment;
        std::optional<TestedEye> located;
        std::optional<std::string> expected;
        bool readBack = true;  // the eye rule then finds that eye in the comment
    };
    const std::string longest(kCommentMaxChars - 40, 'x');
    const Case cases[] = {
        {"", kRight, "Right eye (by the blind spot the test located)"},
        {"after lunch", kLeft, "after lunch - Left eye (by the blind spot the test located)"},
        // Named already, also when the blind spot says otherwise: the comparison warns about that.
        {"OD, morning", kRight, std::nullopt},
        {"links", kRight, std::nullopt},
        // Nothing located (no catch trials, no blind spot found): nothing to add.
        {"", std::nullopt, std::nullopt},
        // Both eyes named counts as none: the located one is added for the reader, though the rule
        // still finds both words.
        {"left and right", kLeft, "left and right - Left eye (by the blind spot the test located)", false},
        // Past the comment dialog's limit: the comment stays as the person wrote it.
        {longest, kRight, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = CommentWithLocatedEye(c.comment, c.located);
        EXPECT_EQ(got, c.expected) << c.comment;
        if (got && c.readBack) {
            EXPECT_EQ(EyeFromComment(*got), c.located) << c.comment;
        }
    }
}

}  // namespace
}  // namespace bv
