/*
 * Checks that MeetingPages cuts markdown by user-perceived characters, not bytes, and prefers to
 * cut after a line end. A slow reference works on a vector with one string per character, and its
 * text and next offset are compared with the real page over a grid of offsets and limits.
 * Following next from page to page must also rebuild the whole text.
 */
#include "tamsel/MeetingPages.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Text/Graphemes.h"
#include "tamsel/LibraryError.h"

namespace tamsel::cli {
namespace {

// The page as the characters themselves give it: from `offset`, cut after the last line
// end within `limit` characters, or at the limit.
MeetingPages::Page referencePage(const std::vector<std::string>& characters, std::int64_t offset,
                                 std::int64_t limit) {
    const auto count = static_cast<std::int64_t>(characters.size());
    std::int64_t end = count;
    std::optional<std::int64_t> next;
    // Subtracting keeps a huge limit from overflowing, as offset + limit could. When the rest
    // fits, the page runs to the end and next stays empty.
    if (limit < count - offset) {
        end = offset + std::max<std::int64_t>(limit, 0);
        // For "ab\ncd" with offset 0 and limit 4, end starts at 4, the scan finds the line feed at
        // index 2, and the page is "ab\n" with next 3. A CRLF is one character whose last byte is
        // the line feed, so it matches too.
        for (std::int64_t index = end - 1; index >= offset; --index) {
            if (characters[static_cast<std::size_t>(index)].back() == '\n') {
                end = index + 1;
                break;
            }
        }
        next = end;
    }
    std::string text;
    for (std::int64_t index = offset; index < end; ++index) {
        text += characters[static_cast<std::size_t>(index)];
    }
    return {text, next};
}

// Long enough for many checkpoints, with clusters of several bytes and scalars, and both
// kinds of line end.
std::string longMarkdown() {
    std::string text = "# Caf\u00E9 planning\n";
    for (int line = 0; line < 900; ++line) {
        text += "**Speaker " + std::to_string(line % 4 + 1) + "** (" + std::to_string(line) + ":00)\n";
        // The accented e, the thumb with its skin tone, the flag and the CRLF are each one
        // character made of several scalars.
        text += line % 7 == 0 ? "e\u0301t\u00E9 \U0001F44D\U0001F3FD \U0001F1EB\U0001F1F7 done\r\n"
                              : "plain words here\n";
        if (line % 50 == 0) {
            text += std::string(300, 'x'); // a stretch without a line end
        }
    }
    return text;
}

TEST(MeetingPagesTests, EveryPageIsTheOneTheCharactersGive) {
    const std::string markdown = longMarkdown();
    const std::vector<std::string> characters = platform::graphemes(markdown);
    const auto count = static_cast<std::int64_t>(characters.size());
    ASSERT_GT(count, 3 * 4096);
    const MeetingPages pages(markdown);
    EXPECT_EQ(pages.characterCount(), count);

    for (std::int64_t limit : {0, 1, 5, 40, 299, 4095, 4096, 5000, 20000}) {
        // count - 41 with limit 40 leaves one character over, so next must be set; count - 1 with
        // limit 1 fits exactly, so it must not be.
        for (std::int64_t offset :
             {std::int64_t{0}, std::int64_t{1}, std::int64_t{4095}, std::int64_t{4096}, std::int64_t{4097},
              std::int64_t{8191}, count - 4097, count - 41, count - 1, count}) {
            const MeetingPages::Page expected = referencePage(characters, offset, limit);
            const MeetingPages::Page page = pages.page(offset, limit);
            EXPECT_EQ(page.text, expected.text) << "offset " << offset << ", limit " << limit;
            EXPECT_EQ(page.next, expected.next) << "offset " << offset << ", limit " << limit;
        }
        // Followed to the end, the pages give back the whole text.
        if (limit >= 40) {
            // Limit 0 would never finish here: its page is empty and next equals the offset.
            std::string joined;
            std::optional<std::int64_t> offset = 0;
            while (offset) {
                MeetingPages::Page page = pages.page(*offset, limit);
                joined += page.text;
                offset = page.next;
            }
            EXPECT_EQ(joined, markdown) << "limit " << limit;
        }
    }
}

TEST(MeetingPagesTests, OffsetsOutsideTheTextAreRefused) {
    const MeetingPages pages("ab\u00E9\n");
    // The text has 4 characters in 5 bytes. Offset 4 is the end and gives an empty page, while 5,
    // still within the byte length, is refused.
    EXPECT_EQ(pages.page(4, 10).text, "");
    for (const auto& [offset, message] :
         {std::pair<std::int64_t, std::string>{-1, "Offset must be zero or more."},
          std::pair<std::int64_t, std::string>{5, "Offset 5 is past the end (4 characters)."}}) {
        try {
            pages.page(offset, 10);
            ADD_FAILURE() << "offset " << offset << " was read";
        } catch (const LibraryError& error) {
            EXPECT_EQ(error.value(), LibraryError::usage);
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    EXPECT_EQ(MeetingPages("").page(0, 10).text, "");
}

} // namespace
} // namespace tamsel::cli
