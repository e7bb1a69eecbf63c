/*
 * Makes one pass over the list, taking for each segment either a pointer into it or a rebuilt copy
 * held here, then orders the pointers by start.
 */
#include "Core/Transcription/EchoFreeSegments.h"

#include <algorithm>
#include <optional>

#include "Core/Transcription/CallAudio.h"

namespace tamsel {

EchoFreeSegments::EchoFreeSegments(const std::vector<Segment>& segments, std::int64_t windowMs,
                                   UntouchedSegments untouched) {
    // Built from the whole list first, so call segments listed after a microphone segment count
    // too.
    const CallAudio callAudio(segments);
    kept_.reserve(segments.size());
    for (const Segment& segment : segments) {
        if (segment.channel == Segment::Channel::others) {
            // Points into the caller's list, which must outlive this object unchanged.
            kept_.push_back(&segment);
        } else if (untouched == UntouchedSegments::inPlace && !segment.words.empty() &&
                   !callAudio.echoesAnyWordOf(segment, windowMs)) {
            // A segment without words never gets here, even with `inPlace`: `withoutEchoes`
            // decides on it.
            kept_.push_back(&segment);
        } else if (std::optional<Segment> heard = callAudio.withoutEchoes(segment, windowMs)) {
            kept_.push_back(&trimmed_.emplace_back(std::move(*heard)));
        }
    }
    const auto byStart = [](const Segment* first, const Segment* second) {
        return first->startMs < second->startMs;
    };
    // The store gives segments by start: a sort would only check that again, with a buffer of its own.
    if (!std::is_sorted(kept_.begin(), kept_.end(), byStart)) {
        std::stable_sort(kept_.begin(), kept_.end(), byStart);
    }
}

} // namespace tamsel
