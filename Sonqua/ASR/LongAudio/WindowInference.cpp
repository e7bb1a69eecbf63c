/*
 * Runs one audio window through the worker's models and turns the resulting hypothesis into one
 * record per token. The sample vector is taken by value, so padding it leaves the caller's audio
 * unchanged. What run returns is the input of tokens, and neither keeps anything between calls.
 */
#include "Sonqua/ASR/LongAudio/WindowInference.h"

#include <algorithm>

#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/Shared/ASRConstants.h"

namespace sonqua::WindowInference {

AsrManager::InferenceResult run(const AsrManager& worker, std::vector<float> samples,
                                std::int64_t contextSamples, const TdtDecodingOptions& options,
                                int decoderLayers, std::int64_t maxModelSamples,
                                const std::stop_token& stop) {
    // Windows never share decoder state, which is what lets them run in parallel.
    TdtDecoderState state = TdtDecoderState::make(static_cast<std::size_t>(std::max(decoderLayers, 1)));
    // Taken before the resize, because the real length must not include the padding.
    const auto count = static_cast<std::int64_t>(samples.size());
    if (count < maxModelSamples && worker.padsToWindow()) {
        samples.resize(static_cast<std::size_t>(maxModelSamples), 0.0f);
    }
    // The frame count leaves out the leading context: 240000 samples with 16000 of context are
    // decoded for the frames of 224000, though the model hears them all.
    return worker.executeMLInferenceWithTimings(
        samples, count, ASRConstants::calculateEncoderFrames(count - contextSamples), state, options, stop);
}

std::optional<std::vector<DecodedToken>> tokens(const AsrManager::InferenceResult& result) {
    const TdtHypothesis& hypothesis = result.hypothesis;
    // An empty list means silence, which callers can tell apart from the nullopt of a malformed
    // result.
    if (hypothesis.ySequence.empty() || result.encoderSequenceLength == 0) {
        return std::vector<DecodedToken>{};
    }
    const std::size_t count = hypothesis.ySequence.size();
    if (hypothesis.timestamps.size() != count || hypothesis.tokenConfidences.size() != count) {
        return std::nullopt;
    }
    // Durations are optional, so a mismatch here costs only the durations and not the tokens.
    const bool withDurations = hypothesis.tokenDurations.size() == count;
    std::vector<DecodedToken> decoded;
    decoded.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        decoded.push_back({hypothesis.ySequence[i], hypothesis.timestamps[i], hypothesis.tokenConfidences[i],
                           withDurations ? hypothesis.tokenDurations[i] : 0});
    }
    return decoded;
}

} // namespace sonqua::WindowInference
