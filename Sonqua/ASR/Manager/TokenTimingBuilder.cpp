/*
 * Turns parallel lists of token ids, frames, confidences and optional durations into timed pieces
 * of text. The lists are zipped into entries so that one sort by frame moves them together. Each
 * start is the entry's frame less the emission delay; each end comes from the duration, else the
 * next entry's start, else one frame. The delay is read from the environment on every call that
 * has tokens to time, so a builder does not cache it.
 */
#include "Sonqua/ASR/Manager/TokenTimingBuilder.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

namespace {

constexpr double secondsPerFrame = ASRConstants::secondsPerEncoderFrame;

// TDT_EMISSION_DELAY_FRAMES when it holds an integer (an optional sign and digits), else `fallback`.
std::int64_t emissionDelayFrames(std::int64_t fallback) {
    const auto text = platform::Environment::get("TDT_EMISSION_DELAY_FRAMES");
    if (!text || text->empty()) {
        return fallback;
    }
    std::string_view digits = *text;
    // std::from_chars accepts a minus but no plus, so one leading plus is dropped first: "+2"
    // gives 2.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+') {
        return fallback;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text has to be consumed: "2x" and a number too large for 64 bits both give the
    // fallback.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return fallback;
    }
    return value;
}

// A frame moved back by the emission delay, never before frame 0, in seconds. In double
// precision so that no delay can overflow.
double delayedStart(std::int64_t frame, std::int64_t delay) {
    // With a delay of 1, frame 5 starts at 4 frames and frame 0 stays at 0. A negative delay moves
    // starts later.
    return std::max(static_cast<double>(frame) - static_cast<double>(delay), 0.0) * secondsPerFrame;
}

} // namespace

TokenTimingBuilder::TokenTimingBuilder(const Vocabulary& vocabulary, std::int64_t defaultDelayFrames)
    : vocabulary_(vocabulary), defaultDelayFrames_(defaultDelayFrames) {}

std::vector<TokenTiming> TokenTimingBuilder::timings(std::span<const int> tokenIds,
                                                     std::span<const std::int64_t> timestamps,
                                                     std::span<const float> confidences,
                                                     std::span<const std::int64_t> tokenDurations) const {
    const std::size_t tokenCount = tokenIds.size();
    if (tokenCount == 0 || timestamps.size() != tokenCount || confidences.size() != tokenCount) {
        return {};
    }
    const bool hasDurations = !tokenDurations.empty();
    struct Entry {
        int tokenId;
        std::int64_t frame;
        float confidence;
        std::int64_t duration;
    };
    // A shorter duration list cuts the result: 5 tokens with 3 durations give 3 timings. The cut
    // comes before the sort, so it drops the last tokens in input order.
    const std::size_t count = hasDurations ? std::min(tokenCount, tokenDurations.size()) : tokenCount;
    std::vector<Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries.push_back({tokenIds[i], timestamps[i], confidences[i], hasDurations ? tokenDurations[i] : 0});
    }
    // Stable, so tokens on the same frame keep their decoded order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });

    const std::int64_t delay = emissionDelayFrames(defaultDelayFrames_);
    std::vector<TokenTiming> timings;
    timings.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const double start = delayedStart(entry.frame, delay);
        double end = 0;
        // A zero or negative duration counts as none, and the end is then taken from the
        // neighbour.
        if (hasDurations && entry.duration > 0) {
            end = start + std::max(static_cast<double>(entry.duration) * secondsPerFrame, secondsPerFrame);
        } else if (i + 1 < entries.size()) {
            // Two tokens on frame 10 with a delay of 1 both start at 9 frames; the one-frame
            // minimum ends the first at 10, so it overlaps the second.
            end = std::max(delayedStart(entries[i + 1].frame, delay), start + secondsPerFrame);
        } else {
            end = start + secondsPerFrame;
        }
        end = std::max(end, start + 0.001);
        const auto piece = vocabulary_.find(entry.tokenId);
        // An id outside the vocabulary still gets an entry, such as "token_42", so no timing is
        // lost.
        const std::string text =
            piece != vocabulary_.end() ? piece->second : "token_" + std::to_string(entry.tokenId);
        timings.push_back(
            {PieceText::replacingWordBoundaries(text), entry.tokenId, start, end, entry.confidence});
    }
    return timings;
}

} // namespace sonqua
