#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sonqua {

// Fixed numbers shared by the token-and-duration transducer recognizers, and the
// small helpers derived from them.
struct ASRConstants {
    ASRConstants() = delete;

    static constexpr std::int64_t sampleRate = 16000;
    static constexpr double maxDurationSeconds = 15.0;
    static constexpr std::int64_t maxModelSamples = 240000;
    static constexpr double minimumAudioDurationSeconds = 0.3;

    static constexpr std::int64_t melHopSize = 160;
    static constexpr std::int64_t encoderSubsampling = 8;
    static constexpr std::int64_t samplesPerEncoderFrame = 1280;
    static constexpr double secondsPerEncoderFrame = 0.08;
    // The joint bundle's creator-defined metadata entry holding the frames a token's timing is moved
    // back when TDT_EMISSION_DELAY_FRAMES is not set; without it, 1.
    static constexpr std::string_view emissionDelayMetadataKey = "tdt_emission_delay_frames";
    static constexpr std::int64_t encoderHiddenSize = 1024;
    static constexpr std::int64_t decoderHiddenSize = 640;

    static constexpr std::int64_t standardOverlapFrames = 25;
    static constexpr std::int64_t duplicateFrameTolerance = 25;
    static constexpr double highWERThreshold = 0.15;

    static constexpr float minConfidence = 0.1f;
    static constexpr float maxConfidence = 1.0f;

    // U+2581 LOWER ONE EIGHTH BLOCK, which begins a piece that starts a new word.
    static constexpr std::string_view sentencePieceWordBoundary = "\xE2\x96\x81";
    static constexpr std::array<std::int64_t, 3> punctuationTokens{7883, 7956, 8020};
    // ".", "?", "!" and their ideographic and full-width forms U+3002, U+FF1F, U+FF01.
    static constexpr std::array<std::string_view, 6> sentenceFinalPunctuation{
        ".", "?", "!", "\xE3\x80\x82", "\xEF\xBC\x9F", "\xEF\xBC\x81"};

    // ceil(sampleCount / 1280) as a real number, negative counts included (-1 gives 0).
    static std::int64_t calculateEncoderFrames(std::int64_t sampleCount);
    // rate × 0.3 truncated toward zero (16000 gives 4800).
    static std::int64_t minimumRequiredSamples(std::int64_t rate);
    // Ids whose piece, after dropping one leading word-boundary mark or else one leading
    // blank, is sentence-final punctuation.
    static std::unordered_set<int>
    punctuationTokenIds(const std::unordered_map<int, std::string>& vocabulary);
};

} // namespace sonqua
