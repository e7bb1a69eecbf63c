/*
 * Turns a chunk's audio and its speaker masks into embeddings, one result per mask and in the same
 * order. The waveform is written once, and the loop then overwrites a single mask array before
 * each prediction. Skipped masks still add a zero vector, so result i belongs to masks[i].
 */
#include "Sonqua/Diarizer/Chunked/EmbeddingExtractor.h"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "Platform/Accelerate/VectorCopy.h"
#include "Sonqua/Diarizer/Chunked/ModelOutputFloats.h"
#include "Sonqua/Shared/DiarizerError.h"
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"
#include "Sonqua/Shared/ML/ModelExtensions.h"
#include "Sonqua/Shared/ML/ZeroCopyDiarizerFeatureProvider.h"

namespace sonqua {

namespace {

// Repeats values[0, filled) end to end until `length` values are filled.
void repeatToFill(float* values, std::size_t filled, std::size_t length) {
    // Each pass copies the whole filled prefix, so it doubles: 3 values grow to 6 and then to 10
    // for a length of 10. Capping the count at `filled` keeps source and destination from
    // overlapping. Nothing filled ends the loop at once, which would otherwise never advance.
    while (filled > 0 && filled < length) {
        const std::size_t count = std::min(length - filled, filled);
        platform::copyFloats(values, values + filled, count);
        filled += count;
    }
}

} // namespace

EmbeddingExtractor::EmbeddingExtractor(std::shared_ptr<platform::Model> embeddingModel)
    : wespeakerModel_(std::move(embeddingModel)), logger_("EmbeddingExtractor") {
    logger_.info("EmbeddingExtractor ready with ANE memory optimizer");
}

std::vector<std::vector<float>>
EmbeddingExtractor::getEmbeddings(std::span<const float> audio, const std::vector<std::vector<float>>& masks,
                                  float minActivityThreshold) const {
    std::vector<std::vector<float>> embeddings;
    if (masks.empty()) {
        return embeddings;
    }
    const std::size_t frames = masks.front().size();
    // Checked before any array is allocated; the mask slice taken in the loop relies on this equal
    // length.
    for (const auto& mask : masks) {
        if (mask.size() != frames) {
            throw DiarizerError::processingFailed(
                fmt::format("Speaker masks differ in length: {} and {} frames", frames, mask.size()));
        }
    }
    const ANEMemoryOptimizer memoryOptimizer;
    const auto f32 = platform::MultiArrayDataType::float32;
    const auto waveform = memoryOptimizer.createAlignedArray({batchRows, windowSamples}, f32);
    const auto maskArray = memoryOptimizer.createAlignedArray({batchRows, frames}, f32);

    // Samples past the first row land in the rows that are never read back.
    ANEMemoryOptimizer::optimizedCopy(audio, *waveform, 0, false);
    repeatToFill(waveform->data<float>(), std::min(audio.size(), windowSamples), windowSamples);
    // The mask frames that cover real audio, to the nearest frame; whole windows cover every frame.
    const std::size_t valid =
        audio.size() >= windowSamples
            ? frames
            : std::min(frames, (frames * audio.size() + windowSamples / 2) / windowSamples);

    // Built once, so the model sees a new mask only through writes into maskArray. Assigning a
    // different array inside the loop would leave the provider on the old one.
    const ZeroCopyDiarizerFeatureProvider input(
        {{"waveform", platform::FeatureValue(waveform)}, {"mask", platform::FeatureValue(maskArray)}});
    embeddings.reserve(masks.size());
    for (const auto& mask : masks) {
        // For masks of 0 and 1 this sum is the number of active frames, counted over the whole
        // mask, not just its valid part. A sum equal to the threshold still runs the model.
        const float activity = std::accumulate(mask.begin(), mask.end(), 0.0f);
        if (activity < minActivityThreshold) {
            embeddings.emplace_back(embeddingSize, 0.0f);
            continue;
        }
        // With 100 frames and 40,000 samples, `valid` is (4,000,000 + 80,000) / 160,000 = 25, and
        // those 25 frames are then repeated to fill 100.
        ANEMemoryOptimizer::optimizedCopy(std::span(mask).first(valid), *maskArray, 0, true);
        repeatToFill(maskArray->data<float>(), valid, frames);

        const platform::DictionaryFeatureProvider output = compatPrediction(*wespeakerModel_, input);
        const auto embedding = output.multiArray("embedding");
        if (!embedding) {
            embeddings.emplace_back(embeddingSize, 0.0f);
            continue;
        }
        // Reading the leading values requires at least that many in the array, so a short output
        // has to stop here.
        if (embedding->count() < embeddingSize) {
            throw DiarizerError::processingFailed(fmt::format(
                "Embedding output holds {} values, fewer than {}", embedding->count(), embeddingSize));
        }
        embeddings.push_back(ModelOutputFloats::leading(*embedding, embeddingSize));
    }
    return embeddings;
}

} // namespace sonqua
