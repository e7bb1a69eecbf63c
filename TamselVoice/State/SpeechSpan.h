#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/Model/Segment.h"
#include "Platform/Foundation/Date.h"

namespace tamsel::app {

// One stretch of speech that the home page's speech strip draws.
struct SpeechSpan {
    platform::Date start;
    platform::Date end;
    Segment::Channel channel = Segment::Channel::you;
    std::int64_t words = 0;

    friend bool operator==(const SpeechSpan&, const SpeechSpan&) = default;
};

// One span per de-duplicated segment (from the `from`th on) from `date`, with its count of non-blank runs
// as words.
std::vector<SpeechSpan> speechSpans(const std::vector<Segment>& deduplicated, const platform::Date& date,
                                    std::size_t from = 0);

} // namespace tamsel::app
