#include "Platform/Text/Utf16.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Utf16Tests, CountsAndSlicesInUtf16Units) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("a\U0001F600b"), 4u);
    EXPECT_EQ(utf16Length("\u00E9\u4E2D"), 2u);
    EXPECT_EQ(utf16Length("\xFF"), 1u);

    struct SliceCase {
        std::string text;
        std::size_t location;
        std::size_t length;
        std::optional<std::string> expected;
    };
    const std::vector<SliceCase> cases{
        {"a\U0001F600b", 0, 4, "a\U0001F600b"},
        {"a\U0001F600b", 1, 2, "\U0001F600"},
        {"a\U0001F600b", 3, 1, "b"},
        {"a\U0001F600b", 4, 0, ""},
        {"a\U0001F600b", 2, 1, std::nullopt},
        {"a\U0001F600b", 1, 1, std::nullopt},
        {"a\U0001F600b", 3, 2, std::nullopt},
        {"a\U0001F600b", 5, 0, std::nullopt},
        {"abc", 1, SIZE_MAX, std::nullopt},
    };
    for (const SliceCase& item : cases) {
        EXPECT_EQ(utf16Slice(item.text, item.location, item.length), item.expected)
            << item.location << "+" << item.length;
    }
}

} // namespace
} // namespace platform
