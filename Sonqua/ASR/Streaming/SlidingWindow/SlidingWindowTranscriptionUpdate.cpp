/*
 * Copies the token text out of each timing, giving one entry per timing with repeats kept.
 */
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowTranscriptionUpdate.h"

namespace sonqua {

std::vector<std::string> SlidingWindowTranscriptionUpdate::tokens() const {
    std::vector<std::string> texts;
    texts.reserve(tokenTimings.size());
    for (const TokenTiming& timing : tokenTimings) {
        texts.push_back(timing.token);
    }
    return texts;
}

} // namespace sonqua
