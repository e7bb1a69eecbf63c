#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tamsel::app {

// One piece of the inline markup of a notes text, as an inline markdown parser reports it: literal text,
// a code span or raw HTML carry their characters; emphasis, strong emphasis, strikethrough, links and
// images hold the pieces inside them; a link or an image also has its destination.
struct InlineMarkup {
    enum class Kind { text, code, html, emphasis, strong, strikethrough, link, image };

    Kind kind = Kind::text;
    std::string text;
    std::string destination;
    std::vector<InlineMarkup> children;

    friend bool operator==(const InlineMarkup&, const InlineMarkup&) = default;
};

// A stretch of notes text drawn in one style; `link` is set only on a link the app opens.
struct NotesRun {
    std::string text;
    bool emphasis = false;
    bool strong = false;
    bool strikethrough = false;
    bool code = false;
    std::optional<std::string> link;

    friend bool operator==(const NotesRun&, const NotesRun&) = default;
};

// The runs of the cloud-written notes. Only http, https and mailto destinations stay links (those the
// link opener hands on); any other link shows its text as plain text of the surrounding style. Raw HTML
// shows as typed and an image as its description, so nothing in the notes loads or starts anything.
// Neighbouring runs of one style are joined.
std::vector<NotesRun> notesRuns(const std::vector<InlineMarkup>& markup);

} // namespace tamsel::app
