/*
 * Places each segment on the clock by adding its millisecond offsets to one base date, keeping the
 * list's order.
 */
#include "TamselVoice/State/SpeechSpan.h"

#include <algorithm>

#include "Platform/Text/WhitespaceRuns.h"

namespace tamsel::app {

std::vector<SpeechSpan> speechSpans(const std::vector<Segment>& deduplicated, const platform::Date& date,
                                    std::size_t from) {
    std::vector<SpeechSpan> spans;
    // A `from` past the end becomes the size, so the unsigned subtraction below cannot wrap.
    from = std::min(from, deduplicated.size());
    spans.reserve(deduplicated.size() - from);
    for (std::size_t index = from; index < deduplicated.size(); ++index) {
        const Segment& segment = deduplicated[index];
        // Dividing as a double keeps fractions: 1500 ms lands 1.5 s after `date`.
        spans.push_back({date.addingSeconds(static_cast<double>(segment.startMs) / 1000),
                         date.addingSeconds(static_cast<double>(segment.endMs) / 1000), segment.channel,
                         static_cast<std::int64_t>(platform::nonWhitespaceRunCount(segment.text))});
    }
    return spans;
}

} // namespace tamsel::app
