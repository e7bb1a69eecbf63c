/*
 * Checks two Core ML style models against a fixed set of feature names, derives concrete input
 * shapes from their descriptions, and wraps single and batched predictions. The constructor
 * settles shapes, frame counts and the batch limit, and the const methods afterwards only read
 * them. Stream extraction is handed to a fresh OfflineEmbeddingExtraction per call, which keeps
 * the mutable state of a run out of this class. A finished segmentation is first replayed as a
 * stream, so both forms take the same route. embedSpan goes directly through the prepare and run
 * methods for one stretch of audio.
 */
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtractor.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Accelerate/VectorCopy.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Platform/Text/DecimalText.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtraction.h"
#include "Sonqua/Diarizer/Offline/OfflineModelOutput.h"
#include "Sonqua/Shared/ML/ZeroCopyDiarizerFeatureProvider.h"

namespace sonqua {

namespace {

// These names must match the models' own feature names exactly, since they serve both for the
// checks in the constructor and as keys at prediction time. The FBank output and the embedding
// input carry the same text but are separate constants, because they belong to two different
// models.
constexpr const char* fbankInputName = "audio";
constexpr const char* fbankOutputName = "fbank_features";
constexpr const char* fbankFeatureName = "fbank_features";
constexpr const char* weightInputName = "weights";
constexpr const char* embeddingOutputName = "embedding";

// The result points into the table passed in, so it is valid only as long as that table is; null
// means the name is absent.
const platform::FeatureDescription*
findFeature(const std::map<std::string, platform::FeatureDescription>& table, const std::string& name) {
    const auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

// A list of `rank` ones whose last entry is `last`.
std::vector<std::size_t> onesEndingIn(std::size_t rank, std::size_t last) {
    // The rank must be at least 1, because back() on an empty vector is undefined; the constructor
    // passes at least 3 or 2. Rank 3 with last 160000 gives {1, 1, 160000}.
    std::vector<std::size_t> shape(rank, 1);
    shape.back() = last;
    return shape;
}

// Writes `values` to the first elements of `array` in row-major order, whatever its strides.
void writeLeading(platform::MultiArray& array, std::span<const float> values) {
    // A block copy is right only when elements lie back to back. With shape 2×3 and a row stride
    // of 4, element 3 sits at offset 4, and a plain copy would put it at offset 3. Callers keep
    // `values` no longer than the array's element count, which the block copy does not check.
    if (array.strides() == platform::MultiArrayLayout::denseStrides(array.shape())) {
        platform::copyFloats(values.data(), array.data<float>(), values.size());
        return;
    }
    // Setting by element index leaves the mapping to padded offsets to the array, at the price of
    // one call per value.
    for (std::size_t i = 0; i < values.size(); ++i) {
        array.setNumber(i, values[i]);
    }
}

} // namespace

OfflineEmbeddingExtractor::OfflineEmbeddingExtractor(std::shared_ptr<platform::Model> fbankModel,
                                                     std::shared_ptr<platform::Model> embeddingModel,
                                                     PLDATransform pldaTransform,
                                                     OfflineDiarizerConfig config)
    : fbankModel_(std::move(fbankModel)), embeddingModel_(std::move(embeddingModel)),
      pldaTransform_(std::move(pldaTransform)), config_(std::move(config)), logger_("OfflineEmbedding"),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    // Throws on each call, so the pointers tested before it are non-null in the code that follows.
    const auto fail = [this](const std::string& message) {
        logger_.error(message);
        throw OfflineDiarizationError::processingFailed(message);
    };
    const auto& fbank = fbankModel_->modelDescription();
    const auto& embedding = embeddingModel_->modelDescription();

    // The audio and weights inputs need a constraint and not just the right type, because the
    // input shapes are computed from it. The two feature ends are tested for type alone, as no
    // shape is derived from them.
    const auto* audio = findFeature(fbank.inputDescriptionsByName, fbankInputName);
    if (audio == nullptr || !audio->multiArrayConstraint) {
        fail("FBANK model is missing `audio` multiarray input; required for offline pipeline");
    }
    // A negative window length is raised to 0 before the cast, which would otherwise turn it into
    // a huge unsigned value.
    const auto windowSamples =
        static_cast<std::size_t>(std::max<std::int64_t>(0, config_.samplesPerWindow()));
    // The smaller of the model's length and the configured window, but at least 1. With a window
    // of 160000 samples, a model fixed at 80000 gives 80000, and a flexible model takes the
    // fallback and gives 160000.
    audioSampleCount_ = std::max<std::size_t>(
        1, std::min(resolveElementCount(audio->multiArrayConstraint, windowSamples), windowSamples));
    // Dimensions the model leaves open are filled from a list of ones ending in the sample count,
    // so a declared {1, 1, 0} becomes {1, 1, audioSampleCount_}. This must follow the computation
    // of audioSampleCount_.
    fbankInputShape_ =
        sanitizedShape(*audio->multiArrayConstraint,
                       onesEndingIn(std::max<std::size_t>(dimensionHint(*audio->multiArrayConstraint), 3),
                                    audioSampleCount_));

    const auto* features = findFeature(fbank.outputDescriptionsByName, fbankOutputName);
    if (features == nullptr || features->type != platform::FeatureType::multiArray) {
        fail("FBANK model missing `fbank_features` multiarray output");
    }
    const auto* consumed = findFeature(embedding.inputDescriptionsByName, fbankFeatureName);
    if (consumed == nullptr || consumed->type != platform::FeatureType::multiArray) {
        fail("Embedding model missing `fbank_features` multiarray input");
    }
    const auto* weights = findFeature(embedding.inputDescriptionsByName, weightInputName);
    if (weights == nullptr || !weights->multiArrayConstraint) {
        fail("Embedding model missing `weights` multiarray input");
    }
    // The default frame count is used only when neither of the last two dimensions of the weights
    // input is fixed.
    weightFrameCount_ =
        std::max<std::size_t>(1, resolveElementCount(weights->multiArrayConstraint, defaultWeightFrameCount));
    weightInputShape_ =
        sanitizedShape(*weights->multiArrayConstraint,
                       onesEndingIn(std::max<std::size_t>(dimensionHint(*weights->multiArrayConstraint), 2),
                                    weightFrameCount_));
    // Held within 1 to maxModelBatch: a configured 0 or -4 gives 1, and 100 gives 32. Raising to 1
    // first also keeps the cast to an unsigned type from seeing a negative value.
    modelBatchLimit_ = static_cast<std::size_t>(
        std::min(std::max(config_.embedding.batchSize, 1), static_cast<int>(maxModelBatch)));
    // Only the name is checked here; whether the output really is a multi-array shows at
    // prediction time, in runEmbeddingModel.
    if (findFeature(embedding.outputDescriptionsByName, embeddingOutputName) == nullptr) {
        fail("Embedding model missing `embedding` multiarray output");
    }
    logger_.debug(fmt::format(
        "Offline embedding configured with FBANK input {}[{}] → {}; embedding consumes {} + "
        "{}[{}] (frames={}), maxBatch={}, output={}",
        fbankInputName, fmt::join(fbankInputShape_, "×"), fbankOutputName, fbankFeatureName, weightInputName,
        fmt::join(weightInputShape_, "×"), weightFrameCount_, modelBatchLimit_, embeddingOutputName));
}

std::vector<TimedEmbedding>
OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& audioSource,
                                             platform::AsyncThrowingStream<SegmentationChunk>& stream,
                                             std::stop_token stop) const {
    // The extraction object serves one run, so a new one is made for each call, and overlapping
    // calls do not share its batches or caches.
    return OfflineEmbeddingExtraction(*this).run(audioSource, stream, std::move(stop));
}

std::vector<TimedEmbedding>
OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& audioSource,
                                             const SegmentationOutput& segmentation,
                                             std::stop_token stop) const {
    // Every chunk is queued before reading starts, so the whole segmentation is copied into the
    // stream first.
    auto [stream, continuation] = platform::AsyncThrowingStream<SegmentationChunk>::makeStream();
    for (std::int64_t a = 0; a < segmentation.numChunks; ++a) {
        const auto index = static_cast<std::size_t>(a);
        // Chunks without speaker weights are skipped but the numbering is kept: if chunk 1 of 0 to
        // 2 is empty, the stream carries indices 0 and 2. The size test also covers a numChunks
        // larger than the weights table.
        if (index >= segmentation.speakerWeights.size() || segmentation.speakerWeights[index].empty()) {
            continue;
        }
        SegmentationChunk chunk;
        chunk.chunkIndex = a;
        // Without a recorded offset, windows are taken to follow each other without overlap: chunk
        // 3 of 10-second windows starts at 30 seconds.
        chunk.chunkOffsetSeconds = index < segmentation.chunkOffsets.size()
                                       ? segmentation.chunkOffsets[index]
                                       : config_.segmentation.windowDurationSeconds * static_cast<double>(a);
        chunk.frameDuration = segmentation.frameDuration;
        if (index < segmentation.logProbs.size()) {
            chunk.logProbs = segmentation.logProbs[index];
        }
        chunk.speakerWeights = segmentation.speakerWeights[index];
        continuation.yield(std::move(chunk));
    }
    // Ends the stream, so that the run below sees its end after the last chunk instead of waiting
    // for another.
    continuation.finish();
    return extractEmbeddings(audioSource, stream, std::move(stop));
}

std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(
    const std::vector<float>& audio, const SegmentationOutput& segmentation, std::stop_token stop) const {
    // The temporary source lives until the full expression ends, which covers the whole call
    // because extraction returns its finished results.
    return extractEmbeddings(ArrayAudioSampleSource(audio), segmentation, std::move(stop));
}

// Runs one padded window through both models without batching, mask reuse or PLDA. For example, at
// 16000 Hz a span from 1.0 to 2.5 seconds covers samples 16000 to 40000, so 24000 samples are
// copied.
std::vector<float> OfflineEmbeddingExtractor::embedSpan(const AudioSampleSource& audioSource,
                                                        double startSeconds, double endSeconds) const {
    const auto sampleRate = static_cast<double>(config_.segmentation.sampleRate);
    // Sample positions within [0, sampleCount] as doubles first, so that no time overflows the conversion;
    // a time that is not a number gives an empty span.
    const auto total = static_cast<double>(audioSource.sampleCount());
    const auto position = [&](double seconds) {
        const double sample = std::round(seconds * sampleRate);
        return std::isnan(sample) ? std::int64_t{0}
                                  : static_cast<std::int64_t>(std::clamp(sample, 0.0, total));
    };
    // Both ends are clamped to the recording, so a span that starts past its end collapses to
    // nothing and is rejected below.
    const std::int64_t begin = position(startSeconds);
    const std::int64_t last =
        std::isnan(startSeconds) || std::isnan(endSeconds) ? begin : position(endSeconds);
    const std::int64_t windowSamples = config_.samplesPerWindow();
    // A longer span keeps only its first window. An end before the start gives a negative span,
    // and a window length of 0 gives at most 0; both fail the next test, which also protects the
    // division by windowSamples.
    const std::int64_t span = std::min(last - begin, windowSamples);
    if (span < 1) {
        throw OfflineDiarizationError::processingFailed(fmt::format("embedSpan: empty span [{}s, {}s)",
                                                                    platform::decimalText(startSeconds),
                                                                    platform::decimalText(endSeconds)));
    }
    // The buffer has the full window length with zeros as padding, and the source fills only the
    // first `span` samples.
    std::vector<float> buffer(static_cast<std::size_t>(windowSamples), 0.0f);
    audioSource.copySamples(buffer, begin, span);
    const auto features = runFbankModel(prepareFbankInput(buffer, static_cast<std::size_t>(span)));
    const double share = static_cast<double>(span) / static_cast<double>(windowSamples);
    // The weighted frames follow the share of the window that holds audio: 24000 of 160000 samples
    // is 0.15, and 0.15 of 589 frames is 88.35, so 88 frames get weight 1. The lower bound of 1
    // keeps a very short span from giving an all-zero mask, and the upper bound keeps fill_n
    // inside the vector.
    const auto active = static_cast<std::size_t>(
        std::max<long long>(1, std::min(static_cast<long long>(weightFrameCount_),
                                        std::llround(share * static_cast<double>(weightFrameCount_)))));
    std::vector<float> weights(weightFrameCount_, 0.0f);
    std::fill_n(weights.begin(), active, 1.0f);
    return runEmbeddingModel(features, prepareWeightsInput(weights));
}

std::shared_ptr<platform::MultiArray>
OfflineEmbeddingExtractor::prepareFbankInput(std::span<const float> samples, std::size_t length) const {
    auto array =
        memoryOptimizer_->createAlignedArray(fbankInputShape_, platform::MultiArrayDataType::float32);
    // The array's own count takes part because its shape may come from an enumerated shape, while
    // audioSampleCount_ is resolved from the default shape; the two can differ. Including
    // samples.size() keeps first() within its precondition.
    const std::size_t count = std::min({array->count(), audioSampleCount_, length, samples.size()});
    writeLeading(*array, samples.first(count));
    return array;
}

std::shared_ptr<platform::MultiArray>
OfflineEmbeddingExtractor::prepareWeightsInput(std::span<const float> weights) const {
    auto array =
        memoryOptimizer_->createAlignedArray(weightInputShape_, platform::MultiArrayDataType::float32);
    // Weights beyond the model's frame count are dropped, not resampled, so a mask with another
    // frame rate has to be interpolated before it gets here.
    const std::size_t count = std::min({array->count(), weightFrameCount_, weights.size()});
    writeLeading(*array, weights.first(count));
    return array;
}

std::vector<std::shared_ptr<platform::MultiArray>> OfflineEmbeddingExtractor::runFbankBatch(
    const std::vector<std::shared_ptr<platform::MultiArray>>& audioArrays) const {
    // An empty batch returns before the model is called, so it costs no prediction.
    if (audioArrays.empty()) {
        return {};
    }
    std::vector<std::shared_ptr<const platform::FeatureProvider>> providers;
    providers.reserve(audioArrays.size());
    for (const auto& array : audioArrays) {
        providers.push_back(std::make_shared<ZeroCopyDiarizerFeatureProvider>(
            std::map<std::string, platform::FeatureValue>{{fbankInputName, platform::FeatureValue(array)}}));
    }
    const auto results = fbankModel_->predictions(platform::ArrayBatchProvider(std::move(providers)));
    // Results are matched to inputs by position alone, so a differing count would attach features
    // to the wrong audio; the whole batch is refused.
    if (results.size() != audioArrays.size()) {
        throw OfflineDiarizationError::processingFailed(
            fmt::format("FBANK batch produced {} outputs for {} inputs", results.size(), audioArrays.size()));
    }
    std::vector<std::shared_ptr<platform::MultiArray>> features;
    features.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        // One missing output fails the entire batch, so a returned list has a non-null array for
        // each input.
        auto array = results[i].multiArray(fbankOutputName);
        if (!array) {
            throw OfflineDiarizationError::processingFailed(
                fmt::format("FBANK model missing {} output at batch index {}", fbankOutputName, i));
        }
        features.push_back(std::move(array));
    }
    return features;
}

std::shared_ptr<platform::MultiArray>
OfflineEmbeddingExtractor::runFbankModel(const std::shared_ptr<platform::MultiArray>& audio) const {
    // A single input goes through the batch path as a batch of one, which gives it the same count
    // and output checks.
    auto features = runFbankBatch({audio});
    if (features.empty()) {
        throw OfflineDiarizationError::processingFailed("FBANK model produced no output");
    }
    // The explicit move is needed because an element of a local vector is not moved implicitly on
    // return; without it the shared pointer would be copied.
    return std::move(features.front());
}

std::vector<float>
OfflineEmbeddingExtractor::runEmbeddingModel(const std::shared_ptr<platform::MultiArray>& fbankFeatures,
                                             const std::shared_ptr<platform::MultiArray>& weights) const {
    // The features and weights must describe the same window: the model pairs them by frame, and
    // nothing here compares the two.
    const auto output = embeddingModel_->prediction(
        ZeroCopyDiarizerFeatureProvider({{fbankFeatureName, platform::FeatureValue(fbankFeatures)},
                                         {weightInputName, platform::FeatureValue(weights)}}));
    // Built before the prediction result is examined because both the check below and the output
    // reader use the same text.
    const std::string missing = fmt::format("Embedding model missing {} output", embeddingOutputName);
    const auto array = output.multiArray(embeddingOutputName);
    if (!array) {
        throw OfflineDiarizationError::processingFailed(missing);
    }
    // The requested count is at least 1, so an array with no elements is still asked for one value
    // instead of passing as an empty embedding.
    return OfflineModelOutput::leadingFloats(output, "Embedding", embeddingOutputName,
                                             std::max<std::size_t>(1, array->count()), missing);
}

// For {1, 1, 0} and {1, 0, 0} the dot product is 1 and the norms are √2 and 1, giving about 0.707.
// The measure ignores scale, so a mask and its double score about 1.
float OfflineEmbeddingExtractor::maskCosineSimilarity(std::span<const float> a, std::span<const float> b) {
    if (a.empty() || a.size() != b.size()) {
        return 0;
    }
    float dot = 0;
    float normA = 0;
    float normB = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        normA += a[i] * a[i];
        normB += b[i] * b[i];
    }
    const float denominator = std::sqrt(normA) * std::sqrt(normB);
    // The comparison is false for a zero or NaN denominator, so two all-zero masks score 0 and do
    // not count as alike.
    return denominator > 0 ? dot / denominator : 0;
}

std::size_t
OfflineEmbeddingExtractor::resolveElementCount(const std::optional<platform::MultiArrayConstraint>& from,
                                               std::size_t fallback) {
    if (!from || from->shape.empty()) {
        return fallback;
    }
    const auto& shape = from->shape;
    // The last dimension wins if it is fixed: {32, 1, 160000} gives 160000. With {1, 589, 0} the
    // last is flexible and the one before gives 589, while {0, 0} ends at the fallback. Earlier
    // dimensions are not consulted.
    if (shape.back() >= 1) {
        return shape.back();
    }
    if (shape.size() >= 2 && shape[shape.size() - 2] >= 1) {
        return shape[shape.size() - 2];
    }
    return fallback;
}

// Follows the same order of preference as sanitizedShape, so the rank matches the shape chosen
// there. It can be 0 when the constraint declares nothing, which is why the constructor applies a
// minimum rank.
std::size_t OfflineEmbeddingExtractor::dimensionHint(const platform::MultiArrayConstraint& constraint) {
    const auto& enumerated = constraint.shapeConstraint.enumeratedShapes;
    if (!enumerated.empty() && !enumerated.front().empty()) {
        return enumerated.front().size();
    }
    if (!constraint.shape.empty()) {
        return constraint.shape.size();
    }
    return constraint.shapeConstraint.sizeRangeForDimension.size();
}

std::vector<std::size_t> OfflineEmbeddingExtractor::sanitizedShape(const platform::MultiArrayConstraint& from,
                                                                   const std::vector<std::size_t>& fallback) {
    const auto& enumerated = from.shapeConstraint.enumeratedShapes;
    // Only the first enumerated shape is considered, and it takes precedence over the default
    // shape even where the two differ.
    if (!enumerated.empty() && !enumerated.front().empty()) {
        return sanitizedShape(enumerated.front(), fallback);
    }
    if (!from.shape.empty()) {
        return sanitizedShape(from.shape, fallback);
    }
    const auto& ranges = from.shapeConstraint.sizeRangeForDimension;
    // Positions past the fallback's end repeat its last value, and an empty fallback counts as
    // ones, so indexing stays in range for any number of size ranges.
    const auto fallbackAt = [&fallback](std::size_t i) -> std::size_t {
        if (fallback.empty()) {
            return 1;
        }
        return i < fallback.size() ? fallback[i] : fallback.back();
    };
    std::vector<std::size_t> shape;
    if (!ranges.empty()) {
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            // A lower bound of 1 or more is used as it stands; only a bound of 0 takes the
            // fallback. With lower bounds 1, 1, 0 and fallback {1, 1, 160000} the shape is {1, 1,
            // 160000}. Upper bounds are not read.
            shape.push_back(
                std::max<std::size_t>(1, ranges[i].lowerBound >= 1 ? ranges[i].lowerBound : fallbackAt(i)));
        }
        return shape;
    }
    // With nothing declared the fallback itself becomes the shape, with zeros raised to 1.
    for (const std::size_t dimension : fallback) {
        shape.push_back(std::max<std::size_t>(1, dimension));
    }
    return shape;
}

std::vector<std::size_t> OfflineEmbeddingExtractor::sanitizedShape(const std::vector<std::size_t>& shape,
                                                                   const std::vector<std::size_t>& fallback) {
    // An empty shape returns the fallback unchanged, including any zeros in it.
    if (shape.empty()) {
        return fallback;
    }
    std::vector<std::size_t> result(shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] > 0) {
            result[i] = shape[i];
        } else if (i < fallback.size()) {
            // Taken as it is, so a 0 in the fallback would remain in the result; the constructor's
            // fallbacks contain no zeros.
            result[i] = fallback[i];
        } else {
            // For a shape longer than the fallback: {1, 1, 1, 0} with {1, 1, 160000} has no
            // fallback value at position 3, so the last one, 160000, is used.
            result[i] = fallback.empty() ? 1 : fallback.back();
        }
    }
    return result;
}

} // namespace sonqua
