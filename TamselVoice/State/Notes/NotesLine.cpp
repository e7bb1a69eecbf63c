#include "TamselVoice/State/Notes/NotesLine.h"

#include <algorithm>
#include <optional>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/Trimming.h"

namespace tamsel::app {
namespace {

constexpr std::size_t maximumNotesHeadingLevel = 6;

std::optional<NotesLine::Heading> notesHeading(std::string_view trimmed) {
    const std::size_t hashes = std::min(trimmed.find_first_not_of('#'), trimmed.size());
    if (hashes == 0 || hashes > maximumNotesHeadingLevel || hashes == trimmed.size() ||
        trimmed[hashes] != ' ') {
        return std::nullopt;
    }
    return NotesLine::Heading{static_cast<int>(hashes), std::string(trimmed.substr(hashes + 1))};
}

// What follows a marker of `markerSize` bytes: empty when the trimmed line is the marker alone.
std::string notesItemText(std::string_view trimmed, std::size_t markerSize) {
    return std::string(trimmed.substr(std::min(markerSize, trimmed.size())));
}

// "12. text": an integer (sign allowed, 64-bit) before the first ".", a space right after it.
std::optional<NotesLine::Bullet> numberedNotesItem(std::string_view trimmed, std::string_view marked,
                                                   std::int64_t indent) {
    const std::size_t dot = trimmed.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= marked.size() || marked[dot + 1] != ' ') {
        return std::nullopt;
    }
    const std::optional<std::int64_t> number = platform::decimalInteger(trimmed.substr(0, dot));
    if (!number) {
        return std::nullopt;
    }
    return NotesLine::Bullet{indent, std::to_string(*number) + ".", notesItemText(trimmed, dot + 2)};
}

NotesLine::Kind notesLineKind(std::string_view line) {
    const auto indent = static_cast<std::int64_t>(std::min(line.find_first_not_of(' '), line.size()));
    const std::string_view trimmed = platform::trimmingSpacesAndTabs(line);
    if (trimmed.empty()) {
        return NotesLine::Blank{};
    }
    if (auto heading = notesHeading(trimmed)) {
        return *std::move(heading);
    }
    // Markers are read with the blanks after them still there, so "- " is an item with empty text rather
    // than a paragraph "-".
    const std::string_view marked = line.substr(static_cast<std::size_t>(trimmed.data() - line.data()));
    if (marked.starts_with("- ") || marked.starts_with("* ")) {
        return NotesLine::Bullet{indent, "\u2022", notesItemText(trimmed, 2)};
    }
    if (auto item = numberedNotesItem(trimmed, marked, indent)) {
        return *std::move(item);
    }
    return NotesLine::Paragraph{std::string(trimmed)};
}

} // namespace

NotesLine::NotesLine(std::string_view line) : kind(notesLineKind(line)) {}

} // namespace tamsel::app
