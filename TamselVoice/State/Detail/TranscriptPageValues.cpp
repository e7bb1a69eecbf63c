/*
 * Prepares the transcript page's segments, talk times and scroll targets. Echoes have to be
 * removed before talk times are taken, because the sums use the list as given. The scrolling part
 * remembers the last turn count and focus moment, so repeated calls with the same values ask for
 * no second scroll.
 */
#include "TamselVoice/State/Detail/TranscriptPageValues.h"

#include <algorithm>

#include "TamselVoice/State/Timeline.h"

namespace tamsel::app {

std::vector<Segment> TranscriptPageValues::withoutEchoes(const std::vector<Segment>& segments) {
    return Transcript::dedupe(segments, Transcript::echoWindowMs);
}

TalkTimes TranscriptPageValues::talkTimes(const std::vector<Segment>& deduplicated) {
    return {minutesText(talkMs(deduplicated, Segment::Channel::you)),
            minutesText(talkMs(deduplicated, Segment::Channel::others))};
}

platform::Date TranscriptPageValues::stripEnd(const platform::Date& date, std::int64_t durationMs) {
    return date.addingSeconds(static_cast<double>(std::max<std::int64_t>(durationMs, 1)) / 1000);
}

std::optional<std::size_t> TranscriptPageValues::focusedTurn(const std::vector<TranscriptTurn>& turns,
                                                             std::int64_t focusMs) {
    if (turns.empty()) {
        return std::nullopt;
    }
    // Searched from the back, which relies on turns ordered by start: starts of 0, 5000 and 9000
    // with a focus of 6000 give index 1.
    for (std::size_t index = turns.size(); index > 0; --index) {
        if (turns[index - 1].startMs <= focusMs) {
            return index - 1;
        }
    }
    return 0;
}

std::vector<std::string> MeetingInfo::lines() const {
    std::vector<std::string> lines = facts;
    lines.push_back("You " + talk.you);
    lines.push_back("Others " + talk.others);
    lines.insert(lines.end(), attendees.begin(), attendees.end());
    return lines;
}

std::optional<std::size_t> TranscriptScrolling::follow(std::size_t turnCount, bool following) {
    const bool changed = !followedCount_ || *followedCount_ != turnCount;
    // Stored even when not following, so switching following on later scrolls only once the count
    // changes.
    followedCount_ = turnCount;
    if (!changed || !following || turnCount == 0) {
        return std::nullopt;
    }
    return turnCount - 1;
}

std::optional<TranscriptScrolling::Focus> TranscriptScrolling::focus(const std::vector<TranscriptTurn>& turns,
                                                                     std::optional<std::int64_t> focusMs) {
    const bool changed = !focusSeen_ || focusMs_ != focusMs;
    focusSeen_ = true;
    // A cleared moment is stored too, so setting the same moment again afterwards counts as a
    // change.
    focusMs_ = focusMs;
    if (!changed || !focusMs) {
        return std::nullopt;
    }
    return Focus{TranscriptPageValues::focusedTurn(turns, *focusMs)};
}

} // namespace tamsel::app
