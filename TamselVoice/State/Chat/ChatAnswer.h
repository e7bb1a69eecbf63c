#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/ChatCitation.h"
#include "Core/Model/MeetingChat.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel::app {

// How a chat answer reads in the answers panel, as plain data the panel turns into text runs. Answers are
// plain text with bracketed citation markers: never markdown, never web addresses.
namespace ChatAnswer {

// One run of an answer line: plain text, or a chip showing a citation's label and linking to it.
struct Run {
    std::string text;
    // The chip's position in the row's citation list; none for plain text.
    std::optional<std::size_t> citation;

    friend bool operator==(const Run&, const Run&) = default;
};

// One line of an answer: the markers resolved against the row's citation list (the list of the whole
// answer), unresolved citation markers dropped, other bracketed text kept, spaces tidied; a no-break
// space keeps a chip on the line of the word before it, and one space parts chips written together.
std::vector<Run> answerText(std::string_view line, const std::vector<ChatCitation>& citations);

// The answer's lines: split at line feeds, empty ones dropped, spaces and tabs trimmed; "- " or "* "
// makes a bullet.
struct Line {
    bool bullet = false;
    std::string text;

    friend bool operator==(const Line&, const Line&) = default;
};
std::vector<Line> lines(std::string_view answer);

// The in-answer link of a citation: "tamsel-chat://citation/" and its position in the row's list.
std::string citationLink(std::size_t index);
// The position a link names in a list of `count` citations; none for any other link (another scheme or
// host, no number, a number out of range). Such links are dropped: they reach no other handler.
std::optional<std::size_t> citationIndex(std::string_view url, std::size_t count);

// The row's title: "Catch me up", or the question exactly as typed.
std::string title(const MeetingChat& row);
// A catch-up's range, "Since the start" or "Since 1:30"; none for a question.
std::optional<std::string> rangeLine(const MeetingChat& row);
// A failed row offers "Try again", except the one whose answer is held unsaved.
bool offersTryAgain(const MeetingChat& row, const std::optional<platform::UUID>& unsavedID);

} // namespace ChatAnswer

} // namespace tamsel::app
