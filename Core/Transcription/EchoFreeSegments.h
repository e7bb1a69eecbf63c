#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Core/Model/Segment.h"

namespace tamsel {

// The segments dedupe keeps, in its order, without copies: those kept whole are where they were, and only
// the ones that lost words are held here. The call's segments are all kept; a microphone segment loses the
// words the call audio holds within the window, and goes when none is left.
class EchoFreeSegments {
public:
    // What becomes of a microphone segment none of whose words is an echo. Dedupe's list holds it as its
    // words read, as it holds one that lost words; turns read only its words, so it can stay where it is.
    enum class UntouchedSegments { rebuilt, inPlace };

    EchoFreeSegments(const std::vector<Segment>& segments, std::int64_t windowMs,
                     UntouchedSegments untouched = UntouchedSegments::rebuilt);

    // By start; equal starts in the order of the list given.
    const std::vector<const Segment*>& inOrder() const { return kept_; }

private:
    // A deque never moves what it holds, so the addresses in `kept_` stay good.
    std::deque<Segment> trimmed_;
    std::vector<const Segment*> kept_;
};

} // namespace tamsel
