#include "Sonqua/Shared/ASRConstants.h"

#include <algorithm>

namespace sonqua {

std::int64_t ASRConstants::calculateEncoderFrames(std::int64_t sampleCount) {
    // Integer division truncates toward zero, which is already the ceiling for
    // negative counts; only positive remainders round up.
    const std::int64_t frames = sampleCount / samplesPerEncoderFrame;
    return sampleCount % samplesPerEncoderFrame > 0 ? frames + 1 : frames;
}

std::int64_t ASRConstants::minimumRequiredSamples(std::int64_t rate) {
    // rate × 3 / 10 exactly, split so that it cannot overflow: with rate = 10q + r and
    // q, r of the same sign, trunc(rate × 0.3) = 3q + trunc(3r / 10).
    return rate / 10 * 3 + rate % 10 * 3 / 10;
}

std::unordered_set<int>
ASRConstants::punctuationTokenIds(const std::unordered_map<int, std::string>& vocabulary) {
    std::unordered_set<int> ids;
    for (const auto& [id, piece] : vocabulary) {
        std::string_view rest = piece;
        if (rest.starts_with(sentencePieceWordBoundary)) {
            rest.remove_prefix(sentencePieceWordBoundary.size());
        } else if (rest.starts_with(' ')) {
            rest.remove_prefix(1);
        }
        if (std::ranges::find(sentenceFinalPunctuation, rest) != sentenceFinalPunctuation.end()) {
            ids.insert(id);
        }
    }
    return ids;
}

} // namespace sonqua
