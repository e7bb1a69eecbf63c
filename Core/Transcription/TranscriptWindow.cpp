#include "Core/Transcription/TranscriptWindow.h"

#include <algorithm>
#include <limits>
#include <span>

#include "Core/Transcription/EchoFreeSegments.h"
#include "Core/Transcription/SpeakerLookup.h"
#include "Core/Transcription/TurnMerger.h"

namespace tamsel {
namespace {

constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();

std::int64_t saturatingAdd(std::int64_t value, std::int64_t amount) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(value, amount, &sum)) {
        return amount < 0 ? earliest : latest;
    }
    return sum;
}

// Whether the diarizer heard someone at one of the call segment's words: the speaker carried on to the
// call words after it is then the one the whole meeting carries.
bool setsCarriedSpeaker(const Segment& segment, const SpeakerLookup& speakers) {
    if (segment.words.empty()) {
        return speakers.at((segment.startMs + segment.endMs) / 2).has_value();
    }
    return std::ranges::any_of(segment.words, [&](const Word& word) {
        return speakers.at((word.startMs + word.endMs) / 2).has_value();
    });
}

} // namespace

TranscriptWindow::Bounds TranscriptWindow::around(const Transcript::Range& range, std::int64_t marginMs) {
    Bounds window;
    window.fromMs = saturatingAdd(range.fromMs, -marginMs);
    window.toMs = range.toMs ? saturatingAdd(*range.toMs, marginMs) : latest;
    return window;
}

std::optional<std::vector<TranscriptTurn>>
TranscriptWindow::turns(const std::vector<Segment>& segments, const std::vector<SpeakerTurn>& speakerTurns,
                        const Bounds& window, const Transcript::Range& range) {
    const std::int64_t echoMs = Transcript::echoWindowMs;
    const bool diarized = !speakerTurns.empty();
    const auto you = [](const Segment& segment) { return segment.channel == Segment::Channel::you; };

    // Before the window: segments left out (all ending before it), those that begin before it, and the
    // microphone's whose echoes may lie before it. Each may be placed or de-duplicated otherwise than in
    // the whole meeting, at the latest at its end; whatever took words from them ends by `leftReachMs`.
    std::int64_t unsettledThroughMs = earliest;
    std::int64_t leftReachMs = earliest;
    if (!window.fromFirstSegment) {
        unsettledThroughMs = window.fromMs - 1;
        leftReachMs = window.fromMs - 1;
        for (const Segment& segment : segments) {
            if (segment.startMs < window.fromMs ||
                (you(segment) && segment.startMs < window.fromMs + echoMs)) {
                unsettledThroughMs = std::max(unsettledThroughMs, segment.endMs);
                leftReachMs = std::max(leftReachMs, segment.endMs);
            }
        }
    }
    // After it: segments left out (all starting after it), and the microphone's whose echoes may lie
    // after it, placed at their start at the earliest.
    std::int64_t unsettledFromMs = latest;
    if (!window.throughLastSegment) {
        unsettledFromMs = saturatingAdd(window.toMs, 1);
        for (const Segment& segment : segments) {
            if (you(segment) && segment.endMs > window.toMs - echoMs) {
                unsettledFromMs = std::min(unsettledFromMs, segment.startMs);
            }
        }
        if (!range.toMs || unsettledFromMs <= *range.toMs) {
            return std::nullopt;
        }
    }

    const EchoFreeSegments echoFree(segments, echoMs, EchoFreeSegments::UntouchedSegments::inPlace);
    const SpeakerLookup speakers(speakerTurns);
    TurnMerger merger(speakerTurns);
    std::vector<TranscriptTurn> turns;
    // The turns begun before the walk was settled; from then on each is the whole meeting's.
    std::size_t unsettledTurns = 0;
    bool settled = window.fromFirstSegment;
    for (const Segment* segment : echoFree.inOrder()) {
        if (segment->startMs >= unsettledFromMs) {
            break;
        }
        merger.add(*segment, turns);
        if (!settled) {
            leftReachMs = std::max(leftReachMs, segment->endMs);
            settled = segment->startMs > unsettledThroughMs &&
                      (!diarized || (!you(*segment) && setsCarriedSpeaker(*segment, speakers)));
            unsettledTurns = turns.size();
        }
    }
    // Nothing the unsettled start put together reaches the range...
    if (leftReachMs >= range.fromMs) {
        return std::nullopt;
    }
    const std::span<const TranscriptTurn> early(turns.data(), unsettledTurns);
    if (std::ranges::any_of(early, [&](const TranscriptTurn& turn) { return turn.endMs >= range.fromMs; })) {
        return std::nullopt;
    }
    // ...and the last turn, which the unsettled end may lengthen, begins after the range.
    if (!window.throughLastSegment && !turns.empty() && turns.back().startMs <= *range.toMs) {
        return std::nullopt;
    }
    return turns;
}

} // namespace tamsel
