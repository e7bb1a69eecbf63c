/*
 * Turns a meeting into one markdown document and puts it on the pasteboard both as plain text and
 * as HTML. copy() chooses the notes text, has the document built and passes it to html(), which
 * feeds it line by line to a ClipboardFragment. The fragment remembers the open paragraph and
 * lists, so the kind of the next line decides what is closed before it is written, and finish()
 * closes the rest. Text is escaped before tags are put around it; the other order would escape the
 * tags too.
 */
#include "TamselVoice/State/Meetings/MeetingClipboard.h"

#include <optional>
#include <utility>
#include <variant>

#include "Core/Transcription/Transcript.h"
#include "Platform/Text/InlineMarkdown.h"
#include "Platform/Text/Trimming.h"
#include "TamselVoice/State/Notes/NotesLine.h"
#include "TamselVoice/State/Notes/NotesMarkdown.h"

namespace tamsel::app {
namespace {

// Goes through the text once, byte by byte, so the ampersand of an entity just written is not
// escaped again. The bytes of multi-byte UTF-8 characters match none of the cases and pass through
// unchanged.
void appendEscapedHTML(std::string& html, std::string_view text) {
    for (const char character : text) {
        switch (character) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        default:
            html += character;
            break;
        }
    }
}

std::string escapedHTML(std::string_view text) {
    std::string html;
    html.reserve(text.size());
    appendEscapedHTML(html, text);
    return html;
}

// Neither argument is escaped here: the inner text has to be HTML already, and the tag a plain
// element name.
std::string wrappedInTag(std::string_view tag, std::string inner) {
    return "<" + std::string(tag) + ">" + std::move(inner) + "</" + std::string(tag) + ">";
}

// One line's text with its inline markup as tags and everything else escaped. Each run is wrapped by its
// attributes in one fixed order, whatever the parser's nesting; text the parser gives up on is escaped
// whole.
std::string inlineHTML(std::string_view text) {
    const std::optional<std::vector<platform::InlineMarkdownRun>> runs = platform::inlineMarkdownRuns(text);
    if (!runs) {
        return escapedHTML(text);
    }
    std::string html;
    for (const platform::InlineMarkdownRun& run : *runs) {
        std::string piece = escapedHTML(run.text);
        // The order of these checks sets the nesting: strikethrough is innermost, then code,
        // emphasis and strong emphasis, with the link outermost.
        if (run.strikethrough) {
            piece = wrappedInTag("s", std::move(piece));
        }
        if (run.code) {
            piece = wrappedInTag("code", std::move(piece));
        }
        if (run.emphasized) {
            piece = wrappedInTag("em", std::move(piece));
        }
        if (run.stronglyEmphasized) {
            piece = wrappedInTag("strong", std::move(piece));
        }
        if (run.link) {
            // The target is escaped as well, so a double quote in it cannot end the attribute
            // early.
            piece = "<a href=\"" + escapedHTML(*run.link) + "\">" + std::move(piece) + "</a>";
        }
        html += piece;
    }
    return html;
}

// The fragment as it is written line by line: the lists still open, innermost last, and whether a
// paragraph is open.
class ClipboardFragment {
public:
    ClipboardFragment() : html_("<meta charset=\"utf-8\">") {}

    void add(const NotesLine& line) {
        std::visit([this](const auto& kind) { addKind(kind); }, line.kind);
    }

    // Moves the text out, so it is called once, after the last line.
    std::string finish() {
        closeParagraph();
        closeAllLists();
        return std::move(html_);
    }

private:
    // An open list always has an open item too. The tag views point at string literals, so they
    // outlive the entry.
    struct OpenList {
        std::int64_t indent = 0;
        std::string_view tag;
    };

    void addKind(const NotesLine::Heading& heading) {
        closeParagraph();
        closeAllLists();
        const std::string tag = "h" + std::to_string(heading.level);
        html_ += wrappedInTag(tag, inlineHTML(heading.text));
    }

    void addKind(const NotesLine::Bullet& bullet) {
        // An item with nothing in it writes nothing and leaves lists and paragraph as they are.
        if (platform::trimmingSpacesAndTabs(bullet.text).empty()) {
            return;
        }
        closeParagraph();
        // A marker ending in a full stop, such as "1.", makes a numbered list; other markers make
        // a bulleted one.
        const std::string_view tag = bullet.marker.ends_with('.') ? "ol" : "ul";
        // Closes lists deeper than this item, and one at the same depth but of the other type.
        // With indents 0, 4, 2, the third item closes the list at 4, finds 0 still open and starts
        // a list at 2 inside its item. Indents on the stack therefore grow strictly inwards.
        while (!lists_.empty() && (bullet.indent < lists_.back().indent ||
                                   (bullet.indent == lists_.back().indent && lists_.back().tag != tag))) {
            closeInnermostList();
        }
        if (!lists_.empty() && lists_.back().indent == bullet.indent) {
            // After the loop, a list at the same indent has the same tag, so the item simply joins
            // it.
            html_ += "</li><li>";
        } else {
            // A new list, inside the open item when a shallower list is still open.
            html_ += "<" + std::string(tag) + "><li>";
            lists_.push_back({bullet.indent, tag});
        }
        html_ += inlineHTML(bullet.text);
    }

    void addKind(const NotesLine::Paragraph& paragraph) {
        closeAllLists();
        // The first line opens the paragraph; lines directly after it are joined by a break until
        // another kind of line closes it.
        html_ += paragraphOpen_ ? "<br>" : "<p>";
        html_ += inlineHTML(paragraph.text);
        paragraphOpen_ = true;
    }

    void addKind(const NotesLine::Blank&) {
        closeParagraph();
        closeAllLists();
    }

    void closeParagraph() {
        if (paragraphOpen_) {
            html_ += "</p>";
            paragraphOpen_ = false;
        }
    }

    void closeInnermostList() {
        html_ += "</li></" + std::string(lists_.back().tag) + ">";
        lists_.pop_back();
    }

    void closeAllLists() {
        while (!lists_.empty()) {
            closeInnermostList();
        }
    }

    std::string html_;
    std::vector<OpenList> lists_;
    bool paragraphOpen_ = false;
};

} // namespace

// Text without a line break is a single line, and so is empty text. A trailing line break yields
// one more, empty line, as the search then starts at the very end of the text.
std::string MeetingClipboard::html(std::string_view markdown) {
    ClipboardFragment fragment;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = markdown.find('\n', begin);
        fragment.add(NotesLine(markdown.substr(begin, end == std::string_view::npos ? end : end - begin)));
        if (end == std::string_view::npos) {
            break;
        }
        begin = end + 1;
    }
    return fragment.finish();
}

std::string MeetingClipboard::copy(const Store::WholeMeeting& meeting, std::string_view editorText,
                                   const std::vector<VocabularyEntry>& entries,
                                   platform::Pasteboard& pasteboard) {
    const MeetingNotes& notes = meeting.notes;
    const std::optional<std::string> written = notes.currentMarkdown();
    // Both sides are brought to display form first, so a difference in notation alone does not
    // count as an edit. Once the user has really changed the notes, the written version no longer
    // matches and the editor text is copied instead.
    const bool showsStoredNotes =
        NotesMarkdown::toDisplay(editorText) == NotesMarkdown::toDisplay(notes.userNotes);
    const std::string notesPart =
        showsStoredNotes && written ? *written : NotesMarkdown::toMarkdown(editorText);
    std::string document = Transcript::markdown(meeting.meeting, meeting.segments, notesPart, entries,
                                                meeting.speakerTurns, {}, std::nullopt);
    // One item with two representations, so the pasting program picks the one it supports.
    pasteboard.write({platform::PasteboardItem{{{platform::Pasteboard::plainTextType, document},
                                                {platform::Pasteboard::htmlType, html(document)}}}});
    return document;
}

} // namespace tamsel::app
