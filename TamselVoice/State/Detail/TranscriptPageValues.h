#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Model/Segment.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/SpeechSpan.h"

namespace tamsel::app {

// Each side's talk time as text, after the microphone's echoes of the call are taken out.
struct TalkTimes {
    std::string you;
    std::string others;
    friend bool operator==(const TalkTimes&, const TalkTimes&) = default;
};

// What the transcript page and the meeting facts compute from a meeting's segments and turns.
namespace TranscriptPageValues {

// The segments without the microphone's copies of the other side (within half a second).
std::vector<Segment> withoutEchoes(const std::vector<Segment>& segments);
// `minutesText` of each side's `talkMs` over de-duplicated segments.
TalkTimes talkTimes(const std::vector<Segment>& deduplicated);
// The strip's end: `durationMs` after `date`, at least 1 ms.
platform::Date stripEnd(const platform::Date& date, std::int64_t durationMs);
// The turn a focus moment brings into view: the latest starting at or before it, else the first; none
// only without turns.
std::optional<std::size_t> focusedTurn(const std::vector<TranscriptTurn>& turns, std::int64_t focusMs);

} // namespace TranscriptPageValues

// The facts of a meeting's info menu; equal values give the same menu, so the owner rebuilds it only on
// a change.
struct MeetingInfo {
    std::vector<std::string> facts;
    // Over the segments without their echoes.
    TalkTimes talk;
    std::vector<std::string> attendees;

    // The facts, "You " and "Others " with their talk times, then the attendees.
    std::vector<std::string> lines() const;

    friend bool operator==(const MeetingInfo&, const MeetingInfo&) = default;
};

// The transcript page's two scroll reactions, on its first showing and on each change of their trigger.
// Main thread; one per page.
class TranscriptScrolling {
public:
    struct Focus {
        // The turn to centre; none without turns.
        std::optional<std::size_t> turn;
    };

    // Following: the turn whose bottom is brought to the bottom of the view, when the page is first
    // shown or the number of turns changed and the page follows.
    std::optional<std::size_t> follow(std::size_t turnCount, bool following);
    // Focusing: what to do when the page is first shown or the focus moment changed and holds a value;
    // the caller reports it done (`onFocused`) whether or not a turn was there to centre.
    std::optional<Focus> focus(const std::vector<TranscriptTurn>& turns, std::optional<std::int64_t> focusMs);

private:
    std::optional<std::size_t> followedCount_;
    bool focusSeen_ = false;
    std::optional<std::int64_t> focusMs_;
};

} // namespace tamsel::app
