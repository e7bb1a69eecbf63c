// The cloud-written notes as lines with their spacing, and their inline markup as runs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamselVoice/State/Notes/GeneratedNotesLines.h"

namespace tamsel::app {
namespace {

// Keeps one number per line the parser returns, so a dropped blank line shows up as a missing
// entry.
std::vector<double> generatedSpaces(const std::string& markdown, bool compact) {
    std::vector<double> spaces;
    for (const GeneratedNotesLine& line : generatedNotesLines(markdown, compact)) {
        spaces.push_back(line.spaceAbove);
    }
    return spaces;
}

TEST(GeneratedNotesLinesTest, BlankLinesGoAndEachKeptLineGetsItsSpace) {
    const std::string notes = "Intro\n\n# Plan\n- a\n  - b\n  - c\n- d\n- e\nAfter\n1. one\n## Next";
    // Ten numbers for ten non-blank lines. The space depends on the line above as well: "- c" gets
    // 4 after its nested sibling, "- d" 18 on coming back out of the nesting, and "- e" 8 after a
    // sibling at its own level.
    EXPECT_EQ(generatedSpaces(notes, false), (std::vector<double>{0, 28, 14, 8, 4, 18, 8, 10, 10, 28}));
    // Compact scales the heading's 28 by 0.8, while the first line stays at 0 even though it is a
    // heading.
    EXPECT_EQ(generatedSpaces("# Plan\n\n# Again", true), (std::vector<double>{0, 28 * 0.8}));
    EXPECT_TRUE(generatedNotesLines("\n  \n\t", false).empty());
}

TEST(GeneratedNotesLinesTest, RunsCarryStylesAndOnlyOpenableLinks) {
    // The file address is dropped but its label stays. Left without a style or link, "d" joins the
    // space before it into the single run " d".
    const std::vector<NotesRun> runs = generatedNotesRuns("a **b** [c](https://x.example) [d](file:///etc)");
    const std::vector<NotesRun> expected = {
        NotesRun{"a "}, NotesRun{"b", false, true},
        NotesRun{" "},  NotesRun{"c", false, false, false, false, "https://x.example"},
        NotesRun{" d"},
    };
    EXPECT_EQ(runs, expected);
}

} // namespace
} // namespace tamsel::app
