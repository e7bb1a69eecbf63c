#pragma once

#include <array>
#include <cstdint>

namespace sonqua {

// The fixed numbers of the StyleTTS2 engine.
struct StyleTTS2Constants {
    StyleTTS2Constants() = delete;

    static constexpr std::int64_t sampleRate = 24000;
    static constexpr std::int64_t hopSamples = 300;
    // Cut from the end of every synthesized waveform.
    static constexpr std::int64_t tailTrimSamples = 50;
    // Token length of the unbucketed BERT and diffusion-sampler models.
    static constexpr std::int64_t defaultBertTokens = 57;
    static constexpr std::array<std::int64_t, 3> bucketTokenSizes{64, 128, 256};
    // One less than the largest bucket: a chunk of this many characters plus the pad fills it.
    static constexpr std::int64_t maxPhonemeChunkChars = bucketTokenSizes.back() - 1;

    static constexpr std::int64_t melFilterSampleRate = 16000;
    static constexpr std::int64_t melNFFT = 2048;
    static constexpr std::int64_t melWinLength = 1200;
    static constexpr std::int64_t melHopLength = 300;
    static constexpr std::int64_t melNMels = 80;
    static constexpr float melLogEpsilon = 1e-5f;
    static constexpr float melLogMean = -4.0f;
    static constexpr float melLogStd = 4.0f;

    static constexpr std::int64_t diffusionSteps = 5;
    static constexpr double sigmaMin = 1e-4;
    static constexpr double sigmaMax = 3.0;
    static constexpr double rhoSchedule = 9.0;

    static constexpr float defaultAlpha = 0.3f;
    static constexpr float defaultBeta = 0.7f;
    static constexpr std::int64_t styleDim = 256;
    static constexpr std::int64_t refSplit = 128;
    static constexpr bool applyHifiganAsrShift = true;
};

} // namespace sonqua
