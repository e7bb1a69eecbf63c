#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/Numerics/SplitMix64.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxTables.h"

namespace sonqua {

// The two stages that turn a Chatterbox engine's speech tokens into sound: the flow model makes 80 mel
// channels of two frames a token from the voice's prompt tokens and the new ones, and the HiFT vocoder
// turns the new tokens' frames into 480 samples each at 24 kHz. Both take Gaussian noise from the
// synthesis's generator. Sized by the bundle's token bucket and frame bucket.
class ChatterboxSpeechStages {
public:
    static constexpr std::size_t melChannels = 80;
    static constexpr std::size_t embeddingSize = 192;
    static constexpr std::size_t harmonics = 9;
    static constexpr std::size_t samplesPerFrame = 480;

    // The models and voice are borrowed and must outlive the stages.
    ChatterboxSpeechStages(const platform::Model& flow, const platform::Model& vocoder,
                           const ChatterboxTables::Voice& voice, std::size_t tokenBucket,
                           std::size_t frameBucket);

    // The flow's "mel" output for the prompt tokens followed by `speechTokens`, which together fit the
    // token bucket (the caller checks). Throws ChatterboxError processingFailed "flow output missing", or
    // for a voice of more prompt frames than the frame bucket.
    std::shared_ptr<platform::MultiArray> runFlow(std::span<const int> speechTokens, SplitMix64& rng) const;

    // The samples of the flow output's frames after the prompt's: `melFrames` frames (2 per speech token),
    // trimmed to 480 a frame, the first 480 silent and the next 480 faded in. Throws processingFailed
    // "vocoder output missing", or naming a flow output too short for the frames read.
    std::vector<float> runVocoder(const platform::MultiArray& mel, std::size_t melFrames,
                                  SplitMix64& rng) const;

    // The vocoder's phase and noise inputs of one call: 0 then eight random phases, then
    // harmonics × frames × 480 Gaussians, written straight into the arrays.
    static void fillVocoderNoise(platform::MultiArray& phase, platform::MultiArray& noise, SplitMix64& rng);

private:
    const platform::Model& flow_;
    const platform::Model& vocoder_;
    const ChatterboxTables::Voice& voice_;
    std::size_t tokenBucket_;
    std::size_t frameBucket_;
};

} // namespace sonqua
