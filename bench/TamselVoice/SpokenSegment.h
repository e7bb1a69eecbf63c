#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Transcription/Transcript.h"

namespace tamsel::app::bench {

// Segment `number` of a made-up meeting: `words` in turn, starting at the word `number` so neighbours
// differ, spread evenly over `lengthMs`; the two channels take turns.
Segment spokenSegment(const platform::UUID& meetingID, int number, std::int64_t startMs, std::int64_t lengthMs,
                      const std::vector<std::string>& words);

} // namespace tamsel::app::bench
