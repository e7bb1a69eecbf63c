#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::cli {

// A meeting's markdown as get_meeting hands it out: in pages counted in user-perceived
// characters (grapheme clusters), each cut after the last line end it holds where it
// holds one. Measured once, so that cutting any page costs that page, not the meeting.
class MeetingPages {
public:
    struct Page {
        std::string text;
        // The character offset the next page starts at; absent for the last page.
        std::optional<std::int64_t> next;
    };

    explicit MeetingPages(std::string markdown);

    const std::string& markdown() const { return markdown_; }
    std::int64_t characterCount() const { return characterCount_; }

    // The page of at most `pageLimit` characters from character `offset` on; the rest
    // whole when it fits. Throws LibraryError (usage) for an offset below 0 or past the
    // end.
    Page page(std::int64_t offset, std::int64_t pageLimit) const;

private:
    // Byte offsets of the characters from `offset` on, as far as `count` characters
    // go; the last entry is where the walk ended.
    std::vector<std::size_t> characterStarts(std::int64_t offset, std::int64_t count) const;

    std::string markdown_;
    std::int64_t characterCount_ = 0;
    // The byte offset of every `checkpointSpacing`-th character, from which a walk to
    // any character starts.
    std::vector<std::size_t> checkpoints_;
};

} // namespace tamsel::cli
