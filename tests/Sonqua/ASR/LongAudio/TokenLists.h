#pragma once

// Token lists for the long-audio tests: written as (id, frame) pairs, read back as ids or frames,
// and a processor for the steps that work on token lists alone.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/LongAudio/DecodedToken.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"

namespace tamsel::testing {

struct TokenAtFrame {
    int id;
    std::int64_t frame;
};

// Confidence 0.9 and duration 1 each: merging and seam rules look at ids and frames only.
inline std::vector<sonqua::DecodedToken> tokensAtFrames(std::initializer_list<TokenAtFrame> list) {
    std::vector<sonqua::DecodedToken> result;
    for (const TokenAtFrame& t : list)
        result.push_back({t.id, t.frame, 0.9f, 1});
    return result;
}

inline std::vector<int> tokenIds(const std::vector<sonqua::DecodedToken>& tokens) {
    std::vector<int> ids;
    for (const auto& token : tokens)
        ids.push_back(token.token);
    return ids;
}

inline std::vector<std::int64_t> tokenFrames(const std::vector<sonqua::DecodedToken>& tokens) {
    std::vector<std::int64_t> frames;
    for (const auto& token : tokens)
        frames.push_back(token.timestamp);
    return frames;
}

// Over 16 silent samples: the steps it serves never read the recording.
inline sonqua::ChunkProcessor tokenListProcessor() {
    return sonqua::ChunkProcessor(std::make_shared<sonqua::ArrayAudioSampleSource>(std::vector<float>(16)));
}

} // namespace tamsel::testing
