/*
 * Runs one chunk through the segmentation model and turns class scores into speaker flags.
 * getSegments fills a fixed-size input, predicts, checks the output and passes the flat scores to
 * decodePowerset, which picks the best class of each frame and looks its speakers up in a table.
 * decodePowerset needs no model, so it can be used on scores alone.
 */
#include "Sonqua/Diarizer/Chunked/SegmentationProcessor.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "Sonqua/Diarizer/Chunked/ModelOutputFloats.h"
#include "Sonqua/Shared/DiarizerError.h"
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"
#include "Sonqua/Shared/ML/ModelExtensions.h"
#include "Sonqua/Shared/ML/ZeroCopyDiarizerFeatureProvider.h"

namespace sonqua {

namespace {

// Which local speakers each powerset class stands for.
constexpr std::size_t powersetClasses = 7;
// The row is the class number and the column the local speaker, so class 5 means speakers 0 and 2.
// The row order has to match the model's output order; swapping rows would credit speech to the
// wrong speakers without any error.
constexpr std::array<std::array<bool, SegmentActivity::localSpeakers>, powersetClasses> powersetSpeakers{{
    {false, false, false},
    {true, false, false},
    {false, true, false},
    {false, false, true},
    {true, true, false},
    {true, false, true},
    {false, true, true},
}};

} // namespace

SegmentationProcessor::Segments SegmentationProcessor::getSegments(std::span<const float> audioChunk,
                                                                   const platform::Model& segmentationModel,
                                                                   std::size_t chunkSize) const {
    const ANEMemoryOptimizer memoryOptimizer;
    const auto audio =
        memoryOptimizer.createAlignedArray({1, 1, chunkSize}, platform::MultiArrayDataType::float32);
    // Taking more than the span holds is undefined, hence the min; samples beyond chunkSize are
    // dropped.
    ANEMemoryOptimizer::optimizedCopy(audioChunk.first(std::min(audioChunk.size(), chunkSize)), *audio, 0,
                                      true);

    const ZeroCopyDiarizerFeatureProvider input({{"audio", platform::FeatureValue(audio)}});
    // Not const, so that it can be moved into the result at the end.
    platform::DictionaryFeatureProvider output = compatPrediction(segmentationModel, input);
    const auto segments = output.multiArray("segments");
    if (!segments) {
        throw DiarizerError::processingFailed("Missing segments output from segmentation model");
    }
    // The output is the model's word only: its shape and type are checked before anything is read.
    const auto& shape = segments->shape();
    // The rank test also guards the reads of shape[0] to shape[2] below.
    if (segments->dataType() != platform::MultiArrayDataType::float32 || shape.size() < 3) {
        throw DiarizerError::processingFailed(
            fmt::format("Segmentation output must be a float32 array of rank 3 or more, not {} of rank {}",
                        segments->dataType().name(), shape.size()));
    }
    if (shape[0] == 0 || shape[1] == 0) {
        throw DiarizerError::processingFailed("Segmentation output holds no batch or no frame");
    }
    const std::size_t frames = shape[1];
    const std::size_t classes = shape[2];
    // In row-major order the first frames × classes values are those of the first batch: a shape
    // of [1, 589, 7] reads 4,123 values.
    const std::vector<float> scores = ModelOutputFloats::leading(*segments, frames * classes);
    // `scores` is a separate copy by now, so decoding does not depend on `output`, which moves
    // into the result.
    return {decodePowerset(scores, frames, classes), std::move(output)};
}

// `scores` must hold at least frames × classes values, as the row slices are not checked against
// its size.
SegmentActivity SegmentationProcessor::decodePowerset(std::span<const float> scores, std::size_t frames,
                                                      std::size_t classes) {
    SegmentActivity activity;
    activity.frames = frames;
    activity.values.assign(frames * SegmentActivity::localSpeakers, 0.0f);
    // Without classes there is nothing to compare, and each frame stays silent.
    if (classes == 0) {
        return activity;
    }
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const auto row = scores.subspan(frame * classes, classes);
        // A later class wins only with a strictly greater score, so ties keep the lower class.
        std::size_t winner = 0;
        for (std::size_t c = 1; c < classes; ++c) {
            if (row[c] > row[winner]) {
                winner = c;
            }
        }
        // More than seven classes are accepted as long as none of the extra ones wins a frame; the
        // check keeps the table lookup in range.
        if (winner >= powersetClasses) {
            throw DiarizerError::processingFailed(
                fmt::format("Segmentation class {} of frame {} is not a powerset class", winner, frame));
        }
        // A frame won by class 4 sets speakers 0 and 1, giving the values 1, 1, 0.
        for (std::size_t s = 0; s < SegmentActivity::localSpeakers; ++s) {
            if (powersetSpeakers[winner][s]) {
                activity.values[frame * SegmentActivity::localSpeakers + s] = 1.0f;
            }
        }
    }
    return activity;
}

} // namespace sonqua
