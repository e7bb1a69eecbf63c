#pragma once

#include <string_view>
#include <vector>

#include "TamselVoice/State/Blocks/NotesLinks.h"
#include "TamselVoice/State/Notes/NotesLine.h"

namespace tamsel::app {

// A kept line of cloud-written notes and the space above it in points.
struct GeneratedNotesLine {
    NotesLine line;
    double spaceAbove = 0;

    friend bool operator==(const GeneratedNotesLine&, const GeneratedNotesLine&) = default;
};

// The notes split at every line feed, blank lines dropped, each with the space its kind and its
// predecessor's give it (0.8 of it when compact; none above the first).
std::vector<GeneratedNotesLine> generatedNotesLines(std::string_view markdown, bool compact);

// A line's text with its inline markup through the notes-link rule; the text unchanged as one plain
// run when the inline parser gives up on it.
std::vector<NotesRun> generatedNotesRuns(std::string_view text);

} // namespace tamsel::app
