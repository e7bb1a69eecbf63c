/*
 * Checks measuring and cutting UTF-8 text in UTF-16 code units, where a character beyond U+FFFF
 * counts as two. A slice must name an exact range and gives nothing if that range is out of bounds
 * or splits a pair. A prefix or suffix takes a limit instead and comes out shorter when a
 * character would not fit whole.
 */
#include "Platform/Text/Utf16.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Utf16Tests, LengthCountsCodeUnits) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    // Five bytes but two units: é takes two bytes and € three, and each is one unit.
    EXPECT_EQ(utf16Length("é€"), 2u);
    EXPECT_EQ(utf16Length("😀"), 2u);
    EXPECT_EQ(utf16Length("a\xFF\xFE"
                          "b"),
              4u); // each ill-formed byte is one U+FFFD
}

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
    // The units are a at 0, the emoji at 1 and 2, and b at 3, so 4 is the end and an empty slice
    // there is valid. 2+1 starts inside the pair and 1+1 ends inside it. With SIZE_MAX, location
    // plus length wraps round to 0, so a bounds check that adds them would accept the range.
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

TEST(Utf16Tests, CutsKeepWholeCharacters) {
    const std::string flag = "\U0001F1EB\U0001F1F7"; // one character, four units
    const std::string accented = "e\u0301";          // one character, two units
    // A character can span several code points. After a, the flag would bring the prefix to five
    // units, so a limit of 4 gives only a and a limit of 5 includes the flag. Two accented letters
    // take four units, so a limit of 3 keeps one.
    const struct {
        std::string text;
        std::size_t limit;
        std::string prefix;
        std::string suffix;
    } cases[] = {
        {"abcdef", 6, "abcdef", "abcdef"},
        {"abcdef", 4, "abcd", "cdef"},
        {"abcdef", 0, "", ""},
        {"ab😀cd", 3, "ab", "cd"},
        {"ab😀cd", 4, "ab😀", "😀cd"},
        {"a" + flag + "b", 4, "a", "b"},
        {"a" + flag + "b", 5, "a" + flag, flag + "b"},
        {accented + accented, 3, accented, accented},
        {"ééé", 4, "ééé", "ééé"}, // six bytes, three units: within the limit
    };
    for (const auto& item : cases) {
        EXPECT_EQ(utf16Prefix(item.text, item.limit), item.prefix) << item.text << " " << item.limit;
        EXPECT_EQ(utf16Suffix(item.text, item.limit), item.suffix) << item.text << " " << item.limit;
    }
}

} // namespace
} // namespace platform
