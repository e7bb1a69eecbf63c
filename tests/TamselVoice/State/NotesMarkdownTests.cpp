/*
 * Checks how notes text changes form: stored markdown to display text with bullets, display text
 * back to markdown, and the outline stripped of lines without content. The last test classifies
 * single lines as heading, bullet, paragraph or blank. Everything runs from tables of input and
 * expectation, so a new edge case is one more row.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "TamselVoice/State/Notes/NotesLine.h"
#include "TamselVoice/State/Notes/NotesMarkdown.h"

namespace tamsel::app {
namespace {

// Views are enough because the tables hold string literals, which outlive the test.
struct NotesTextCase {
    std::string_view input;
    std::string_view expected;
};

// Takes any callable, so the three conversions share one loop. The input goes into the message
// because all rows fail at the same line.
template <typename Convert> void expectNotesTexts(Convert convert, const std::vector<NotesTextCase>& cases) {
    for (const NotesTextCase& item : cases) {
        EXPECT_EQ(convert(item.input), item.expected) << "input: «" << item.input << "»";
    }
}

TEST(NotesMarkdownTest, DisplayTextTakesBulletsOnlyAtTheVeryStartOfALine) {
    // A marker is a hyphen or asterisk in the first column followed by a space, and only the
    // marker is replaced: the second space in "-  two spaces" stays, and so does the indented "  -
    // y". Line breaks, including a final one, are kept.
    expectNotesTexts(NotesMarkdown::toDisplay, {
                                                   {"", ""},
                                                   {"a\n", "a\n"},
                                                   {"- ", "\u2022 "},
                                                   {"-", "-"},
                                                   {"-  two spaces", "\u2022  two spaces"},
                                                   {"* x\n  - y\n- z", "\u2022 x\n  - y\n\u2022 z"},
                                                   {"\n-item\n1. item\n", "\n-item\n1. item\n"},
                                                   // A combining mark makes the marker another character.
                                                   {"-\u0301 x", "-\u0301 x"},
                                                   {"- \u0301x", "- \u0301x"},
                                               });
}

TEST(NotesMarkdownTest, StoredTextTakesHyphensForBulletsAndKeepsAsterisks) {
    // The way back is not exact: "* x" is shown with a bullet and would be stored as "- x". An
    // asterisk typed into the display text is left alone, and a bullet without a space after it is
    // plain text.
    expectNotesTexts(NotesMarkdown::toMarkdown, {
                                                    {"\u2022 x\n  - y\n\u2022 z", "- x\n  - y\n- z"},
                                                    {"\u2022x", "\u2022x"},
                                                    {"* x", "* x"},
                                                    {"\u2022 \n\n", "- \n\n"},
                                                });
}

TEST(NotesMarkdownTest, TheOutlineDropsLinesWithoutContent) {
    // A line goes if, apart from surrounding blanks, it is empty, a lone marker or a whole number
    // with a dot, signed ones like "+4." included. "." and "b2." are no numbers, and twenty nines
    // exceed a 64-bit integer, so these stay. Kept lines keep their own spacing, and the final
    // line break goes with the empty line behind it.
    expectNotesTexts(
        NotesMarkdown::forEnhancement,
        {
            {"Agenda\n\n- \n- budget\n  *  \n1.\n2. Hiring\n.\nb2.\n", "Agenda\n- budget\n2. Hiring\n.\nb2."},
            {"  10.  \n+4.\n-3.\n\u2022\n\t\u00A0", ""},
            {"99999999999999999999.\n1.5.\n3..", "99999999999999999999.\n1.5.\n3.."},
            {"  keep  \n\tspacing", "  keep  \n\tspacing"},
            {"", ""},
        });
}

TEST(NotesLineTest, ClassifiesHeadingsBulletsParagraphsAndBlanks) {
    using Line = NotesLine;
    struct LineCase {
        std::string_view line;
        NotesLine::Kind kind;
    };
    // A heading needs a space after its hashes, and seven hashes are too many. A bullet's first
    // value counts leading spaces, so a tab gives 0. Numbers are read and written anew: "07."
    // becomes "7." and "+4." becomes "4.", while one too large to read leaves a paragraph. Without
    // a space behind it "1." is a paragraph too. A no-break space is blank, a carriage return is
    // not.
    const std::vector<LineCase> cases{
        {"## Plan", Line::Heading{2, "Plan"}},
        {"   # Indented", Line::Heading{1, "Indented"}},
        {"#  two", Line::Heading{1, " two"}},
        {"##Plan", Line::Paragraph{"##Plan"}},
        {"####### seven", Line::Paragraph{"####### seven"}},
        {"- ", Line::Bullet{0, "\u2022", ""}},
        {"  *   ", Line::Bullet{2, "\u2022", ""}},
        {"-", Line::Paragraph{"-"}},
        {"1. ", Line::Bullet{0, "1.", ""}},
        {"-word", Line::Paragraph{"-word"}},
        {"* item", Line::Bullet{0, "\u2022", "item"}},
        {"  - item", Line::Bullet{2, "\u2022", "item"}},
        {"\t- item", Line::Bullet{0, "\u2022", "item"}},
        {"-  spaced", Line::Bullet{0, "\u2022", " spaced"}},
        {"3. step", Line::Bullet{0, "3.", "step"}},
        {"07. x", Line::Bullet{0, "7.", "x"}},
        {"+4. x", Line::Bullet{0, "4.", "x"}},
        {"-3. x", Line::Bullet{0, "-3.", "x"}},
        {"3.step", Line::Paragraph{"3.step"}},
        {"3.5 kg", Line::Paragraph{"3.5 kg"}},
        {"Dr. Who", Line::Paragraph{"Dr. Who"}},
        {". x", Line::Paragraph{". x"}},
        {"3) x", Line::Paragraph{"3) x"}},
        {"1.", Line::Paragraph{"1."}},
        {"99999999999999999999. x", Line::Paragraph{"99999999999999999999. x"}},
        {"", Line::Blank{}},
        {" \t\u00A0", Line::Blank{}},
        {"Text\r", Line::Paragraph{"Text\r"}},
        {"\r", Line::Paragraph{"\r"}},
    };
    for (const LineCase& item : cases) {
        // Compares the kind together with its values, so a bullet of the wrong depth or label
        // fails as well.
        EXPECT_EQ(NotesLine(item.line).kind, item.kind) << "line: «" << item.line << "»";
    }
}

} // namespace
} // namespace tamsel::app
