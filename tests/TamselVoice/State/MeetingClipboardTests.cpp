/*
 * Checks how a meeting's Markdown document is turned into an HTML fragment and how both are put on
 * the pasteboard. The conversion tests compare whole strings, first for line structure and then
 * for markup inside a line, and a further test searches hostile text for raw tags. The copy test
 * runs on top of that conversion: it builds the expected document with Transcript::markdown and
 * the expected HTML from that document, so it checks the choice of notes and the pasteboard
 * contents, not the markup itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Core/Transcription/Transcript.h"
#include "Platform/Testing/FakeDeliveryServices.h"
#include "TamselVoice/State/Meetings/MeetingClipboard.h"

namespace tamsel::app {
namespace {

// Each fragment opens with this, even one made from empty text, so the tables leave it out and the
// loops put it in front.
constexpr std::string_view fragmentStart = "<meta charset=\"utf-8\">";

struct ClipboardCase {
    std::string_view markdown;
    std::string_view body;
};

TEST(MeetingClipboardTest, AMeetingDocumentBecomesOneFragment) {
    // One document with each kind of line in it. Neighbouring text lines share a paragraph, joined
    // by a break, and the indented item is nested inside the open item above it. The numbered line
    // closes the bullets before it starts its own list.
    EXPECT_EQ(
        MeetingClipboard::html("# Weekly sync\nWith: Ana & Bo\nSecond line\n\n- Budget **approved**\n"
                               "  - Q3 review\n1. Ship ~~soon~~ today\nDone"),
        "<meta charset=\"utf-8\"><h1>Weekly sync</h1><p>With: Ana &amp; Bo<br>Second line</p><ul><li>Budget "
        "<strong>approved</strong><ul><li>Q3 review</li></ul></li></ul><ol><li>Ship <s>soon</s> "
        "today</li></ol><p>Done</p>");
}

TEST(MeetingClipboardTest, LinesBecomeHeadingsParagraphsAndNestedLists) {
    // Seven number signs, or one without a space after it, stay text. Two spaces more open a
    // nested list, but a tab does not. Bullets and numbers never share a list, while "*" and "-"
    // do. An item further left than the first one closes that list and starts another, as "deep"
    // and "shallow" show.
    const std::vector<ClipboardCase> cases{
        {"", ""},
        {"####### x\n#x", "<p>####### x<br>#x</p>"},
        {"### Three", "<h3>Three</h3>"},
        {"* a\n- b", "<ul><li>a</li><li>b</li></ul>"},
        {"- a\n1. b", "<ul><li>a</li></ul><ol><li>b</li></ol>"},
        {"- a\n\t- b", "<ul><li>a</li><li>b</li></ul>"},
        {"- a\n  - b\n    - c\n- d", "<ul><li>a<ul><li>b<ul><li>c</li></ul></li></ul></li><li>d</li></ul>"},
        {"- a\n  1. b\n  - c", "<ul><li>a<ol><li>b</li></ol><ul><li>c</li></ul></li></ul>"},
        {"  - deep\n- shallow", "<ul><li>deep</li></ul><ul><li>shallow</li></ul>"},
        {"- a\npara\n- b", "<ul><li>a</li></ul><p>para</p><ul><li>b</li></ul>"},
        {"para\n# h\n\n\nnext", "<p>para</p><h1>h</h1><p>next</p>"},
        // An item with no text writes nothing and leaves the paragraph and the lists around it as they were.
        {"a\n- \nb", "<p>a<br>b</p>"},
        {"- milk\n- ", "<ul><li>milk</li></ul>"},
        {"  *   ", ""},
        {"1. one\n2. \n3. three", "<ol><li>one</li><li>three</li></ol>"},
    };
    for (const ClipboardCase& item : cases) {
        EXPECT_EQ(MeetingClipboard::html(item.markdown), std::string(fragmentStart) + std::string(item.body))
            << "markdown: «" << item.markdown << "»";
    }
}

TEST(MeetingClipboardTest, InlineMarkupIsWrappedInOneOrderAndEverythingElseEscaped) {
    // The case with a null character gives its length, 5, because a view made from the literal
    // alone would end at the null. Known entities are decoded and then escaped again where needed:
    // "&amp;" comes back as itself, "&#65;" becomes A, and the unknown one has its ampersand
    // escaped.
    const std::vector<ClipboardCase> cases{
        {"***x***", "<p><strong><em>x</em></strong></p>"},
        {"~~x~~", "<p><s>x</s></p>"},
        {"`a<b>`", "<p><code>a&lt;b&gt;</code></p>"},
        {"[`c`](https://ex.com/?a=1&b=\"2\")",
         "<p><a href=\"https://ex.com/?a=1&amp;b=&quot;2&quot;\"><code>c</code></a></p>"},
        {"*~~a~~*", "<p><em><s>a</s></em></p>"},
        {"<b>bold</b> & 'q' \"d\"", "<p>&lt;b&gt;bold&lt;/b&gt; &amp; &#39;q&#39; &quot;d&quot;</p>"},
        {"&amp; &copy; &#65; &nosuch;", "<p>&amp; \u00A9 A &amp;nosuch;</p>"},
        {"a \\*b\\* c", "<p>a *b* c</p>"},
        {"**unclosed", "<p>**unclosed</p>"},
        {"<https://ex.com>", "<p><a href=\"https://ex.com\">https://ex.com</a></p>"},
        {"![alt](pic.png)", "<p>alt</p>"},
        // No block syntax starts inside a line's text, and its blanks stay.
        {"> quote", "<p>&gt; quote</p>"},
        {"- 1) a", "<ul><li>1) a</li></ul>"},
        {"[a]: b", "<p>[a]: b</p>"},
        {"#  spaced  heading", "<h1> spaced  heading</h1>"},
        {"- ---", "<ul><li>---</li></ul>"},
        {"- a\\", "<ul><li>a\\</li></ul>"},
        // A carriage return stays the line's own, and no block starts after it.
        {"a *b*\r# c\r", "<p>a <em>b</em>\r# c\r</p>"},
        {std::string_view("x\0*y*", 5), "<p>x\uFFFD<em>y</em></p>"},
    };
    for (const ClipboardCase& item : cases) {
        EXPECT_EQ(MeetingClipboard::html(item.markdown), std::string(fragmentStart) + std::string(item.body))
            << "markdown: «" << item.markdown << "»";
    }
}

TEST(MeetingClipboardTest, NoTagReachesTheFragmentFromTheText) {
    // The tags are tried in a paragraph, a list item, a link target and a code span, the last of
    // which also tries to close its own element.
    const std::string fragment =
        MeetingClipboard::html("<script>alert('x')</script>\n- <img src=x onerror=y>\n"
                               "[x](javascript:\"><script>)\n`</code><i>`");
    EXPECT_EQ(fragment.find("<script"), std::string::npos);
    EXPECT_EQ(fragment.find("<img"), std::string::npos);
    EXPECT_EQ(fragment.find("<i>"), std::string::npos);
    // The input has apostrophes, so finding none shows that they were escaped.
    EXPECT_EQ(fragment.find('\''), std::string::npos);
}

// The stored notes are at revision 3. An enhancement carries the revision it was written from as
// its last value, so 3 makes it current and 2 makes it outdated.
Store::WholeMeeting clipboardMeeting(std::string userNotes, MeetingNotes::Enhancement enhancement) {
    Store::WholeMeeting whole;
    whole.meeting.id = platform::UUID::random();
    whole.meeting.title = "Weekly sync";
    whole.meeting.startedAt = platform::Date::fromSecondsSince1970(1'700'000'000);
    whole.notes.meetingID = whole.meeting.id;
    whole.notes.userNotes = std::move(userNotes);
    whole.notes.revision = 3;
    whole.notes.enhancement = std::move(enhancement);
    return whole;
}

TEST(MeetingClipboardTest, CopyPutsTheDocumentOnTheClipboardAsTextAndHTML) {
    const MeetingNotes::Enhancement written =
        MeetingNotes::Enhancement::Done{"## Summary\n- **Shipped**", platform::Date(), 3};
    struct CopyCase {
        const char* name;
        Store::WholeMeeting meeting;
        std::string editorText;
        std::string_view notesPart;
    };
    const std::vector<CopyCase> cases{
        {"the editor shows the stored notes, written from them", clipboardMeeting("- budget", written),
         "\u2022 budget", "## Summary\n- **Shipped**"},
        {"the notes were edited since",
         clipboardMeeting("- budget", MeetingNotes::Enhancement::Done{"old", platform::Date(), 2}),
         "\u2022 budget", "- budget"},
        {"the editor has unsaved text", clipboardMeeting("- budget", written), "\u2022 budget\n\u2022 hiring",
         "- budget\n- hiring"},
    };
    for (const CopyCase& item : cases) {
        platform::FakePasteboard pasteboard;
        // Filled with an image first, to show that copying replaces what was there and doesn't add
        // to it.
        pasteboard.write({platform::PasteboardItem{{{"image/png", "old"}}}});
        const std::string document = MeetingClipboard::copy(item.meeting, item.editorText, {}, pasteboard);

        EXPECT_EQ(document, Transcript::markdown(item.meeting.meeting, {}, std::string(item.notesPart), {},
                                                 {}, {}, std::nullopt))
            << item.name;
        // Both formats are in one item, and the HTML is made from the very text that copy
        // returned, so a receiver gets the same content whichever it takes.
        EXPECT_EQ(pasteboard.items(),
                  (std::vector{platform::PasteboardItem{
                      {{platform::Pasteboard::plainTextType, document},
                       {platform::Pasteboard::htmlType, MeetingClipboard::html(document)}}}}))
            << item.name;
    }
}

} // namespace
} // namespace tamsel::app
