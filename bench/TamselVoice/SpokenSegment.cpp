/*
 * Fills a segment's joined text and its back-to-back word timings in one pass; only the id is
 * random.
 */
#include "bench/TamselVoice/SpokenSegment.h"

namespace tamsel::app::bench {

Segment spokenSegment(const platform::UUID& meetingID, int number, std::int64_t startMs, std::int64_t lengthMs,
                      const std::vector<std::string>& words) {
    Segment segment{platform::UUID::random(),
                    meetingID,
                    number % 2 == 0 ? Segment::Channel::you : Segment::Channel::others,
                    startMs,
                    startMs + lengthMs,
                    "",
                    {}};
    // `words` must not be empty, as its size divides here. The division drops the remainder: 5,000
    // ms over 12 words gives 416 each, so the last word ends 8 ms before the segment.
    const std::int64_t wordMs = lengthMs / static_cast<std::int64_t>(words.size());
    for (std::size_t index = 0; index < words.size(); ++index) {
        // Wraps round: with 12 words and number 3, index 10 takes word 1.
        const std::string& word = words[(index + static_cast<std::size_t>(number)) % words.size()];
        segment.text += (index ? " " : "") + word;
        const std::int64_t wordStart = startMs + static_cast<std::int64_t>(index) * wordMs;
        segment.words.push_back(Word{word, wordStart, wordStart + wordMs});
    }
    return segment;
}

} // namespace tamsel::app::bench
