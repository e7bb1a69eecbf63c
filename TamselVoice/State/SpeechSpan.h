#pragma once

#include <cstdint>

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

} // namespace tamsel::app
