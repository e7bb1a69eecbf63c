/*
 * Splits generated markdown into lines, each with the space above it, and turns a line's inline
 * markup into styled runs. Blank lines are dropped and spacing is measured from the last line
 * kept, so extra blank lines in the source don't widen the layout. For inline text, each parser
 * run becomes a small markup tree, and notesRuns makes the final runs from those.
 */
#include "TamselVoice/State/Notes/GeneratedNotesLines.h"

#include <optional>
#include <string>
#include <utility>

#include "Platform/Text/InlineMarkdown.h"

namespace tamsel::app {
namespace {

double generatedSpaceAbove(const NotesLine::Kind& line, const NotesLine::Kind& before) {
    // Tested before the heading above, so a heading right under another gets 28, not 14.
    if (std::holds_alternative<NotesLine::Heading>(line)) {
        return 28;
    }
    if (std::holds_alternative<NotesLine::Heading>(before)) {
        return 14;
    }
    const auto* bullet = std::get_if<NotesLine::Bullet>(&line);
    const auto* bulletBefore = std::get_if<NotesLine::Bullet>(&before);
    if (bullet && bulletBefore) {
        // Bullets with indents 0, 1, 1, 0 get 8, 4 and 18 above the last three: stepping in,
        // staying nested, stepping back out. Neighbours at indent 0 get 8.
        if (bulletBefore->indent > bullet->indent) {
            return 18;
        }
        if (bulletBefore->indent < bullet->indent || bullet->indent == 0) {
            return 8;
        }
        return 4;
    }
    return 10;
}

// One parser run as the markup tree the notes-link rule reads: the text inside its styles, inside its
// link.
InlineMarkup generatedMarkupOfRun(const platform::InlineMarkdownRun& run) {
    using Kind = InlineMarkup::Kind;
    InlineMarkup node{run.code ? Kind::code : Kind::text, run.text, "", {}};
    const auto wrap = [&node](Kind kind, std::string destination = {}) {
        // The node so far becomes the only child of the new one, so a later wrap lies further out:
        // a bold linked word ends as a link holding strong holding text.
        node = InlineMarkup{kind, "", std::move(destination), {std::move(node)}};
    };
    if (run.emphasized) {
        wrap(Kind::emphasis);
    }
    if (run.stronglyEmphasized) {
        wrap(Kind::strong);
    }
    if (run.strikethrough) {
        wrap(Kind::strikethrough);
    }
    if (run.link) {
        wrap(Kind::link, *run.link);
    }
    return node;
}

} // namespace

std::vector<GeneratedNotesLine> generatedNotesLines(std::string_view markdown, bool compact) {
    std::vector<GeneratedNotesLine> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = markdown.find('\n', start);
        NotesLine line(
            markdown.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!std::holds_alternative<NotesLine::Blank>(line.kind)) {
            // The first line kept gets 0 even if blank lines came before it. A heading after a
            // bullet gets 28, or 28 * 0.8 = 22.4 when compact.
            const double space = lines.empty() ? 0 : generatedSpaceAbove(line.kind, lines.back().line.kind);
            lines.push_back({std::move(line), compact ? space * 0.8 : space});
        }
        if (end == std::string_view::npos) {
            break;
        }
        // After a trailing newline this equals the text's size, for which substr gives an empty
        // piece and does not throw.
        start = end + 1;
    }
    return lines;
}

std::vector<NotesRun> generatedNotesRuns(std::string_view text) {
    const std::optional<std::vector<platform::InlineMarkdownRun>> runs = platform::inlineMarkdownRuns(text);
    // Text the parser gives no runs for is shown as it stands, in a single run.
    if (!runs) {
        return {NotesRun{std::string(text)}};
    }
    std::vector<InlineMarkup> markup;
    markup.reserve(runs->size());
    for (const platform::InlineMarkdownRun& run : *runs) {
        markup.push_back(generatedMarkupOfRun(run));
    }
    return notesRuns(markup);
}

} // namespace tamsel::app
