/*
 * Cuts a recording into windows that start one step apart, predicts them in batches and decodes
 * every frame into normalised log-probabilities and a 0/1 flag for each of three local speakers.
 * WindowBuffer supplies the samples, a helper picks the model output that holds the scores, and
 * process drives both and collects the result. Windows are visited in increasing start order,
 * which is what lets the buffer reuse the overlap. Each decoded window is added to the result and
 * then offered to the chunk handler, before later batches are predicted. Statistics gathered along
 * the way are logged once at the end.
 */
#include "Sonqua/Diarizer/Offline/OfflineSegmentationProcessor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Sonqua/Diarizer/Offline/OfflineCancellation.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Diarizer/Offline/OfflineElapsed.h"
#include "Sonqua/Diarizer/Offline/OfflineModelOutput.h"
#include "Sonqua/Diarizer/Offline/SegmentationStatistics.h"
#include "Sonqua/Diarizer/VDSPOperations.h"
#include "Sonqua/Shared/ML/MultiArrayExtensions.h"
#include "Sonqua/Shared/ML/ZeroCopyDiarizerFeatureProvider.h"

namespace sonqua {

namespace {

// The local speakers each powerset class stands for.
constexpr std::array<std::array<bool, 3>, 8> powerset{{
    {false, false, false},
    {true, false, false},
    {false, true, false},
    {false, false, true},
    {true, true, false},
    {true, false, true},
    {false, true, true},
    {true, true, true},
}};

// One reused window of W samples. A window that starts one step after the previous one keeps the
// overlap and reads only the step's new samples.
class WindowBuffer {
public:
    // The source is kept by reference and must outlive the buffer. Its sample count is read once,
    // here.
    WindowBuffer(const AudioSampleSource& source, std::int64_t window, std::int64_t step)
        : source_(source), total_(source.sampleCount()), window_(window), step_(step),
          samples_(static_cast<std::size_t>(window), 0.0f) {}

    // Returns the window at `start`, zero-padded past the end of the recording; the next call
    // overwrites it. With window 10, step 4 and 17 samples, fill(0) reads samples 0 to 9, fill(4)
    // shifts 4 to 9 to the front and reads 10 to 13, fill(8) reads 14 to 16 and leaves one zero,
    // and fill(12) would read from 18, past the end, so it copies nothing.
    const std::vector<float>& fill(std::int64_t start) {
        // Shifting is right only while the buffer holds the window exactly one step back. The
        // first call, a jump, or a step as long as the window takes the full read instead.
        if (step_ < window_ && previous_ && start == *previous_ + step_) {
            const auto kept = static_cast<std::size_t>(window_ - step_);
            // Source and target overlap when more than half of the window is kept, which memmove
            // allows and memcpy does not.
            std::memmove(samples_.data(), samples_.data() + step_, kept * sizeof(float));
            // The tail still holds samples that were just moved; without clearing it, a short read
            // at the end of the recording would leave old audio there.
            std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(kept), samples_.end(), 0.0f);
            const std::int64_t from = start + window_ - step_;
            source_.copySamples(std::span(samples_).subspan(kept), from,
                                std::min(step_, std::max<std::int64_t>(0, total_ - from)));
        } else {
            std::fill(samples_.begin(), samples_.end(), 0.0f);
            source_.copySamples(samples_, start, std::min(total_ - start, window_));
        }
        previous_ = start;
        return samples_;
    }

private:
    const AudioSampleSource& source_;
    std::int64_t total_;
    std::int64_t window_;
    std::int64_t step_;
    std::vector<float> samples_;
    // Empty until the first fill, so that the first window is read in full.
    std::optional<std::int64_t> previous_;
};

// Picks the output that holds the class scores: the two expected names first, then the first
// multiarray in the set's sorted order, so the choice is the same for every batch with the same
// outputs. The error lists what the model did offer.
std::string segmentsOutputName(const platform::DictionaryFeatureProvider& output) {
    for (const char* name : {"segments", "log_probs"}) {
        if (output.multiArray(name)) {
            return name;
        }
    }
    const std::set<std::string> names = output.featureNames();
    for (const std::string& name : names) {
        if (output.multiArray(name)) {
            return name;
        }
    }
    std::vector<std::string> quoted;
    for (const std::string& name : names) {
        quoted.push_back('"' + name + '"');
    }
    throw OfflineDiarizationError::processingFailed(fmt::format(
        "Segmentation model missing expected multiarray output. Available: [{}]", fmt::join(quoted, ", ")));
}

} // namespace

OfflineSegmentationProcessor::OfflineSegmentationProcessor()
    : logger_("OfflineSegmentation"), memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {}

SegmentationOutput OfflineSegmentationProcessor::process(const AudioSampleSource& audioSource,
                                                         const platform::Model& segmentationModel,
                                                         const OfflineDiarizerConfig& config,
                                                         const SegmentationChunkHandler& chunkHandler,
                                                         std::stop_token stop) const {
    const std::int64_t totalSamples = audioSource.sampleCount();
    if (totalSamples <= 0) {
        throw OfflineDiarizationError::noSpeechDetected();
    }
    const std::int64_t window = config.samplesPerWindow();
    const std::int64_t step = config.samplesPerStep();
    std::vector<std::int64_t> starts;
    // Every step below the sample count starts a window, even when little audio is left: 17
    // samples with step 4 give starts 0, 4, 8, 12 and 16, the last with one real sample. The step
    // must be positive for the loop to end.
    for (std::int64_t start = 0; start < totalSamples; start += step) {
        starts.push_back(start);
    }
    logger_.debug(fmt::format("Offline segmentation: chunkSize={}, stepSize={}, totalSamples={}", window,
                              step, totalSamples));
    const auto windowSize = static_cast<std::size_t>(window);
    const auto f32 = platform::MultiArrayDataType::float32;

    // The warm-up is one prediction on a silent window whose output is dropped. A failure here is
    // only logged, because the real batches below raise their own errors.
    try {
        const auto warmup = memoryOptimizer_->getPooledBuffer(
            "offline_segmentation_warmup_" + std::to_string(window), {1, 1, windowSize}, f32);
        resetData(*warmup, 0);
        segmentationModel.prediction(
            ZeroCopyDiarizerFeatureProvider({{"audio", platform::FeatureValue(warmup)}}));
    } catch (const std::exception& error) {
        logger_.debug(std::string("Segmentation warmup skipped due to error: ") + error.what());
    }

    SegmentationOutput result;
    result.numSpeakers = static_cast<std::int64_t>(localSpeakers);
    WindowBuffer buffer(audioSource, window, step);
    // A missing handler counts as one that has already stopped, so the empty function is never
    // called.
    bool handlerStopped = !chunkHandler;
    bool warnedClasses = false;
    const float onset = config.segmentation.speechOnsetThreshold;
    SegmentationStatistics statistics(onset);
    for (std::size_t first = 0; first < starts.size(); first += maxBatchSize) {
        throwIfOfflineStopped(stop);
        const std::size_t batch = std::min(maxBatchSize, starts.size() - first);
        // Batch size and window are both part of the array's shape, so both are in the pool key.
        // Seventy windows give batches of 32, 32 and 6, which need two different inputs.
        const auto input = memoryOptimizer_->getPooledBuffer(
            fmt::format("offline_segmentation_audio_{}_{}", batch, window), {batch, 1, windowSize}, f32);
        const auto preparing = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < batch; ++i) {
            ANEMemoryOptimizer::optimizedCopy(buffer.fill(starts[first + i]), *input, i * windowSize, false);
        }
        statistics.addPreparation(offlineSecondsSince(preparing));
        statistics.addWindows(static_cast<std::int64_t>(batch));
        // Reading the audio can take time, so a stop requested meanwhile is noticed before the
        // prediction is paid for.
        throwIfOfflineStopped(stop);
        const auto predicting = std::chrono::steady_clock::now();
        const platform::DictionaryFeatureProvider output = segmentationModel.prediction(
            ZeroCopyDiarizerFeatureProvider({{"audio", platform::FeatureValue(input)}}));
        statistics.addPrediction(offlineSecondsSince(predicting));

        const std::string name = segmentsOutputName(output);
        const std::vector<std::size_t> shape = output.multiArray(name)->shape();
        if (shape.size() != 2 && shape.size() != 3) {
            throw OfflineDiarizationError::processingFailed(
                fmt::format("Unexpected segmentation output shape [{}]", fmt::join(shape, ", ")));
        }
        // A rank 2 output is [frames, classes] and is taken as a single window; rank 3 has the
        // batch in front.
        const std::size_t outputBatch = shape.size() == 3 ? shape[0] : 1;
        const std::size_t frames = shape[shape.size() - 2];
        const std::size_t classes = shape.back();
        if (frames == 0 || classes == 0) {
            throw OfflineDiarizationError::processingFailed(
                fmt::format("Unexpected segmentation output shape [{}]", fmt::join(shape, ", ")));
        }
        if (classes > powerset.size() && !warnedClasses) {
            logger_.error(
                fmt::format("Segmentation model returned {} classes but only {} powerset entries available",
                            classes, powerset.size()));
            warnedClasses = true;
        }
        const std::size_t decoded = std::min(batch, outputBatch);
        const std::vector<float> scores =
            OfflineModelOutput::leadingFloats(output, "Segmentation", name, decoded * frames * classes,
                                              "Segmentation model missing expected output");
        result.numFrames = static_cast<std::int64_t>(frames);
        // The frames divide the window evenly: 500 frames over a 10 second window last 0.02
        // seconds each.
        result.frameDuration = config.segmentation.windowDurationSeconds / static_cast<double>(frames);

        for (std::size_t w = 0; w < decoded; ++w) {
            SegmentationChunk chunk;
            // The index counts the windows decoded so far, while the offset below comes from the
            // window's own start sample.
            chunk.chunkIndex = static_cast<std::int64_t>(result.chunkOffsets.size());
            chunk.chunkOffsetSeconds =
                static_cast<double>(starts[first + w]) / static_cast<double>(config.segmentation.sampleRate);
            chunk.frameDuration = result.frameDuration;
            chunk.logProbs.reserve(frames);
            chunk.speakerWeights.reserve(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                // Scores lie window by window, then frame by frame: with 500 frames and 7 classes,
                // frame 2 of window 1 starts at (500 + 2) * 7 = 3514.
                const std::span<const float> x(scores.data() + (w * frames + f) * classes, classes);
                const auto best = static_cast<std::size_t>(std::max_element(x.begin(), x.end()) - x.begin());
                // Subtracting the log of the summed exponentials makes the frame's probabilities
                // add up to 1. Two equal scores of 0 have a normaliser of about 0.693, so each
                // gets probability 0.5. Scores that are already normalised have a normaliser of
                // about 0 and hardly change.
                const float normaliser = VDSPOperations::logSumExp(x);
                std::vector<float> logp(classes);
                std::vector<float> p(classes);
                for (std::size_t c = 0; c < classes; ++c) {
                    logp[c] = x[c] - normaliser;
                    p[c] = std::exp(logp[c]);
                }
                // Keeps the lookup inside the table when the model has more classes than entries:
                // a best class of 9 decodes as entry 7, all three speakers. The statistics get
                // both numbers.
                const std::size_t decodedClass = std::min(best, powerset.size() - 1);
                const auto& active = powerset[decodedClass];
                statistics.addFrame(p, best, decodedClass, active[0] || active[1] || active[2]);
                chunk.logProbs.push_back(std::move(logp));
                chunk.speakerWeights.push_back(
                    {active[0] ? 1.0f : 0.0f, active[1] ? 1.0f : 0.0f, active[2] ? 1.0f : 0.0f});
            }
            result.chunkOffsets.push_back(chunk.chunkOffsetSeconds);
            // Copied rather than moved, because the handler below still needs the chunk's full
            // contents.
            result.logProbs.push_back(chunk.logProbs);
            result.speakerWeights.push_back(chunk.speakerWeights);
            if (!handlerStopped) {
                handlerStopped = chunkHandler(chunk) == SegmentationChunkContinuation::stop;
            }
            if (chunk.chunkIndex == 0) {
                logChunkZeroFrameCounts(result.speakerWeights.front(), onset);
            }
        }
        // Also runs after the last batch, so a stop requested during it ends in cancellation
        // instead of a result.
        throwIfOfflineStopped(stop);
    }
    result.numChunks = static_cast<std::int64_t>(result.chunkOffsets.size());
    statistics.log(logger_, result.numChunks, result.numFrames, result.frameDuration);
    return result;
}

// Counts the frames of the first window in which each local speaker reaches the onset. The weights
// are only 0 or 1, so any onset above 0 and up to 1 gives the same counts.
void OfflineSegmentationProcessor::logChunkZeroFrameCounts(const std::vector<std::vector<float>>& weights,
                                                           float onset) const {
    std::array<std::int64_t, localSpeakers> counts{};
    for (const auto& frame : weights) {
        for (std::size_t s = 0; s < std::min(localSpeakers, frame.size()); ++s) {
            counts[s] += frame[s] >= onset ? 1 : 0;
        }
    }
    logger_.debug(fmt::format("Chunk 0 speaker frame counts: [{}]", fmt::join(counts, ", ")));
}

} // namespace sonqua
