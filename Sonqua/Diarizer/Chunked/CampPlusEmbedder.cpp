/*
 * Turns speech into a voice embedding in two model passes: the preprocessor makes features from
 * the scaled waveform, the network makes a vector from them, and the vector is divided by its
 * length. The file overload only converts and then joins the same path. Because the results have
 * unit length, a plain dot product is enough to compare two of them.
 */
#include "Sonqua/Diarizer/Chunked/CampPlusEmbedder.h"

#include <algorithm>
#include <cmath>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Diarizer/Chunked/ModelOutputFloats.h"
#include "Sonqua/Shared/ML/ModelExtensions.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

CampPlusEmbedder::CampPlusEmbedder(CampPlusModels models) : models_(std::move(models)) {}

std::unique_ptr<CampPlusEmbedder> CampPlusEmbedder::load(const DownloadProgressHandler& progressHandler,
                                                         const DownloadContext& context) {
    return std::make_unique<CampPlusEmbedder>(CampPlusModels::downloadAndLoad(progressHandler, context));
}

std::vector<float> CampPlusEmbedder::embed(const std::filesystem::path& audioURL) {
    // The lock is left to the other overload: the mutex is not recursive, so holding it here as
    // well would deadlock.
    return embed(AudioConverter().resampleAudioFile(audioURL));
}

std::vector<float> CampPlusEmbedder::embed(std::span<const float> audio) {
    // Held through both model passes and the normalisation.
    std::lock_guard guard(mutex_);
    // One row holding the whole signal; a sample of 0.5 is stored as 16384.
    const auto waveform =
        platform::MultiArray::make({1, audio.size()}, platform::MultiArrayDataType::float32);
    float* values = waveform->data<float>();
    for (std::size_t i = 0; i < audio.size(); ++i) {
        values[i] = audio[i] * 32768.0f;
    }
    const platform::DictionaryFeatureProvider preprocessed = compatPrediction(
        *models_.preprocessor, platform::DictionaryFeatureProvider({{"waveform", waveform}}));
    const auto features = preprocessed.multiArray("features");
    if (!features) {
        throw ASRError::processingFailed("CAM++ preprocessor produced no `features`");
    }
    const platform::DictionaryFeatureProvider output =
        compatPrediction(*models_.model, platform::DictionaryFeatureProvider({{"feats", features}}));
    const auto embedding = output.multiArray("embedding");
    if (!embedding) {
        throw ASRError::processingFailed("CAM++ produced no `embedding`");
    }
    std::vector<float> vector = ModelOutputFloats::all(*embedding);
    float sumOfSquares = 0;
    for (const float value : vector) {
        sumOfSquares += value * value;
    }
    // The floor keeps an all-zero output at zeros instead of dividing by 0. A vector (3, 4) has
    // norm 5 and becomes (0.6, 0.8).
    const float norm = std::max(std::sqrt(sumOfSquares), 1e-9f);
    for (float& value : vector) {
        value /= norm;
    }
    return vector;
}

float CampPlusEmbedder::cosine(std::span<const float> a, std::span<const float> b) {
    // Surplus values of the longer vector are ignored, which keeps the loop inside both spans.
    const std::size_t count = std::min(a.size(), b.size());
    float dot = 0;
    for (std::size_t i = 0; i < count; ++i) {
        dot += a[i] * b[i];
    }
    return dot;
}

} // namespace sonqua
