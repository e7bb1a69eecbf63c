#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tamsel::app {

// One line of notes markdown as every reader of notes classifies it: the written-notes view and the
// clipboard export must agree line for line.
struct NotesLine {
    // One to six "#" and a space; `text` is what follows that space.
    struct Heading {
        int level = 1;
        std::string text;
        friend bool operator==(const Heading&, const Heading&) = default;
    };
    // "- ", "* " (marker "•") or "12. " (marker "12."); `indent` counts the raw line's leading spaces
    // (U+0020 only, a tab ends the count), not a nesting level.
    struct Bullet {
        std::int64_t indent = 0;
        std::string marker;
        std::string text;
        friend bool operator==(const Bullet&, const Bullet&) = default;
    };
    // Any other line that is not blank, trimmed.
    struct Paragraph {
        std::string text;
        friend bool operator==(const Paragraph&, const Paragraph&) = default;
    };
    // Empty, or only spaces and tabs.
    struct Blank {
        friend bool operator==(const Blank&, const Blank&) = default;
    };
    using Kind = std::variant<Heading, Bullet, Paragraph, Blank>;

    // `line` without its line feed; a carriage return before it stays part of the line.
    explicit NotesLine(std::string_view line);

    Kind kind;

    friend bool operator==(const NotesLine&, const NotesLine&) = default;
};

} // namespace tamsel::app
