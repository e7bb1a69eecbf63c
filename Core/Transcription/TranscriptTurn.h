#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Model/Segment.h"

namespace tamsel {

// One turn of a transcript: consecutive speech of one channel and speaker, as people read it.
struct TranscriptTurn {
    Segment::Channel channel = Segment::Channel::you;
    // The diarizer's speaker number; only on the others channel, when known.
    std::optional<std::int64_t> speaker;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string text;

    // "You", "Others", or "Speaker N" counted from 1.
    std::string label() const;

    friend bool operator==(const TranscriptTurn&, const TranscriptTurn&) = default;
};

} // namespace tamsel
