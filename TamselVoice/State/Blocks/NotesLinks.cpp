/*
 * Flattens a tree of inline markup into a flat list of styled runs. The walk goes depth first and
 * hands each level's style down to its children, so nested markup adds up: strong inside emphasis
 * gives both flags. Text reaches the list only through appendNotesRun, which joins equal
 * neighbours.
 */
#include "TamselVoice/State/Blocks/NotesLinks.h"

#include "Platform/Net/LinkOpener.h"

namespace tamsel::app {
namespace {

// Only the flags and link of `style` count; its own text is overwritten. A new style field must
// join the comparison below, or runs that differ in it would merge.
void appendNotesRun(std::vector<NotesRun>& runs, const NotesRun& style, const std::string& text) {
    if (text.empty()) {
        return;
    }
    if (!runs.empty()) {
        NotesRun& last = runs.back();
        if (last.emphasis == style.emphasis && last.strong == style.strong &&
            last.strikethrough == style.strikethrough && last.code == style.code && last.link == style.link) {
            last.text += text;
            return;
        }
    }
    NotesRun run = style;
    run.text = text;
    runs.push_back(std::move(run));
}

void collectNotesRuns(std::vector<NotesRun>& runs, const std::vector<InlineMarkup>& markup,
                      const NotesRun& style) {
    using Kind = InlineMarkup::Kind;
    for (const InlineMarkup& piece : markup) {
        // A fresh copy for each piece keeps a style from leaking into the siblings after it.
        NotesRun inner = style;
        switch (piece.kind) {
        case Kind::text:
        case Kind::html:
            appendNotesRun(runs, style, piece.text);
            break;
        case Kind::code:
            inner.code = true;
            appendNotesRun(runs, inner, piece.text);
            break;
        case Kind::emphasis:
            inner.emphasis = true;
            collectNotesRuns(runs, piece.children, inner);
            break;
        case Kind::strong:
            inner.strong = true;
            collectNotesRuns(runs, piece.children, inner);
            break;
        case Kind::strikethrough:
            inner.strikethrough = true;
            collectNotesRuns(runs, piece.children, inner);
            break;
        case Kind::link:
            // A refused destination leaves the surrounding style as it was, so "a ", a refused
            // link "b" and " c" end up as the single run "a b c".
            if (platform::LinkOpener::opens(piece.destination)) {
                inner.link = piece.destination;
            }
            collectNotesRuns(runs, piece.children, inner);
            break;
        // The destination is not read here; only the children add text.
        case Kind::image:
            collectNotesRuns(runs, piece.children, inner);
            break;
        }
    }
}

} // namespace

std::vector<NotesRun> notesRuns(const std::vector<InlineMarkup>& markup) {
    std::vector<NotesRun> runs;
    collectNotesRuns(runs, markup, NotesRun{});
    return runs;
}

} // namespace tamsel::app
