#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sonqua {

// The fixed numbers of Canary 1B v2.
struct CanaryConfig {
    CanaryConfig() = delete;

    static constexpr int sampleRate = 16000;
    // One window of 15 s, the preprocessor's fixed input length.
    static constexpr std::size_t maxSamples = 240000;
    static constexpr double chunkOverlapSeconds = 3.0;
    static constexpr std::size_t chunkOverlapSamples = 48000;
    static constexpr std::size_t melDim = 128;
    static constexpr std::size_t melFrames = 1501;
    static constexpr std::size_t encoderHidden = 1024;
    static constexpr std::size_t encoderFrames = 188;
    static constexpr std::size_t maxDecoderSteps = 128;
    static constexpr std::size_t vocabSize = 16384;
    static constexpr int eosId = 3;
    static constexpr int padId = 2;
    static constexpr int bosId = 4;
    // English speech, transcription, with punctuation and capitalisation.
    static constexpr std::array<std::int32_t, 10> promptEnTranscribePnc{16053, 7, 4, 16, 64,
                                                                        64,    5, 9, 11, 13};

    // The [start, end) sample ranges of the windows over `samples`: one window up to maxSamples,
    // otherwise windows of maxSamples that start maxSamples - chunkOverlapSamples apart, the last one
    // ending at the audio's end.
    static std::vector<std::pair<std::size_t, std::size_t>> windows(std::size_t samples);
};

} // namespace sonqua
