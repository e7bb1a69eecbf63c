/*
 * Cuts a text into pages by character offset without walking it from the start each time. The
 * constructor goes through the whole text once, counting characters and noting the byte offset of
 * every 4096th. `page` checks the offset and asks `characterStarts` for byte positions, which
 * walks on from the nearest noted offset before it.
 */
#include "tamsel/MeetingPages.h"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/Text/Graphemes.h"
#include "tamsel/LibraryError.h"

namespace tamsel::cli {

namespace {

constexpr std::int64_t checkpointSpacing = 4096;

} // namespace

MeetingPages::MeetingPages(std::string markdown) : markdown_(std::move(markdown)) {
    platform::visitGraphemes(markdown_, [&](std::size_t begin, std::size_t) {
        if (characterCount_ % checkpointSpacing == 0) {
            checkpoints_.push_back(begin);
        }
        ++characterCount_;
        return true;
    });
}

std::vector<std::size_t> MeetingPages::characterStarts(std::int64_t offset, std::int64_t count) const {
    const auto checkpoint = static_cast<std::size_t>(offset / checkpointSpacing);
    std::vector<std::size_t> starts;
    // Happens when the offset is the end and no checkpoint starts there, as with empty text or
    // offset 4096 of exactly 4096 characters.
    if (checkpoint >= checkpoints_.size()) {
        starts.push_back(markdown_.size());
        return starts;
    }
    // Clusters continue the same way from any boundary, so the walk may start at one.
    const std::size_t base = checkpoints_[checkpoint];
    // For offset 5000 the walk starts at character 4096 and passes over 904 characters before it
    // records any.
    std::int64_t index = static_cast<std::int64_t>(checkpoint) * checkpointSpacing;
    std::size_t end = base;
    platform::visitGraphemes(std::string_view(markdown_).substr(base),
                             [&](std::size_t begin, std::size_t last) {
                                 if (index >= offset) {
                                     starts.push_back(base + begin);
                                 }
                                 end = base + last;
                                 return ++index < offset + count;
                             });
    starts.push_back(end);
    return starts;
}

MeetingPages::Page MeetingPages::page(std::int64_t offset, std::int64_t pageLimit) const {
    if (offset < 0) {
        throw LibraryError(LibraryError::usage, "Offset must be zero or more.");
    }
    if (offset > characterCount_) {
        throw LibraryError(LibraryError::usage, fmt::format("Offset {} is past the end ({} characters).",
                                                            offset, characterCount_));
    }
    // Subtracting keeps a huge `pageLimit` from overflowing, as `offset + pageLimit` could. An
    // offset equal to the count gives an empty last page.
    if (pageLimit >= characterCount_ - offset) {
        return {markdown_.substr(characterStarts(offset, 0).front()), std::nullopt};
    }
    const std::int64_t window = std::max<std::int64_t>(pageLimit, 0);
    const std::vector<std::size_t> starts = characterStarts(offset, window);
    // starts[i] begins character offset + i; the window ends where character
    // offset + window begins. A character that ends a line ends in "\n".
    std::int64_t cut = window;
    // Searches backwards for the last line end. With "ab\ncd" and a limit of 4, the window "ab\nc"
    // is cut to "ab\n" and the next page starts at 3. Without a line end the full window is kept.
    for (std::int64_t index = window; index > 0; --index) {
        if (markdown_[starts[static_cast<std::size_t>(index)] - 1] == '\n') {
            cut = index;
            break;
        }
    }
    const std::size_t from = starts.front();
    return {markdown_.substr(from, starts[static_cast<std::size_t>(cut)] - from), offset + cut};
}

} // namespace tamsel::cli
