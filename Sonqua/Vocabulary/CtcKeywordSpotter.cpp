/*
 * Finds vocabulary terms in speech by turning audio into a matrix of CTC log-probabilities and
 * running a keyword search over it for each term. Audio goes through a mel model and then an
 * encoder, one fixed-size window at a time; longer audio is cut into overlapping windows whose
 * frames are averaged where they meet. The matrix can also be supplied directly, which skips the
 * models. Frame indices become seconds through a frame duration that travels with the matrix, so
 * the two must come from the same computation.
 */
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "Sonqua/Vocabulary/ContextBiasingConstants.h"
#include "Sonqua/Vocabulary/CtcDPAlgorithm.h"
#include "Sonqua/Vocabulary/CtcDecoding.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/Internal/CtcFrameReader.h"

namespace sonqua {

namespace {

constexpr float spotterNegativeInfinity = -std::numeric_limits<float>::infinity();
// ln 2 in single precision: the halving of two averaged probabilities.
const float spotterLn2 = std::log(2.0f);

// The row's log-softmax at the temperature, in single precision; an empty row stays empty.
void logSoftmaxRow(std::vector<float>& row, float temperature) {
    if (row.empty()) {
        return;
    }
    if (temperature != 1.0f) {
        for (float& value : row) {
            value /= temperature;
        }
    }
    // Taking out the largest value keeps each exponent at or below 1 and the sum at or above 1.
    // For logits 100 and 100, e^100 would overflow a float; here the sum is 2 and both entries
    // become −0.693.
    const float largest = *std::ranges::max_element(row);
    float sum = 0;
    for (const float value : row) {
        sum += std::exp(value - largest);
    }
    const float logSum = std::log(sum);
    for (float& value : row) {
        value = value - largest - logSum;
    }
}

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;

// "[1, 80, 1501]".
std::string spotterShapeText(const std::vector<std::size_t>& shape) {
    return fmt::format("[{}]", fmt::join(shape, ", "));
}

// A one-element int32 array, the form in which lengths are given to the models. A value outside
// the 32-bit range becomes the nearest limit instead of wrapping.
std::shared_ptr<MultiArray> spotterInt32Scalar(std::int64_t value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return array;
}

// A model's integer output read from element 0; nothing for an empty array or a value that is not
// a number.
std::optional<std::int64_t> spotterLeadingInteger(const MultiArray& array) {
    if (array.count() == 0) {
        return std::nullopt;
    }
    const double value = array.number(0);
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // Converting a double outside the 64-bit range to an integer is undefined, so the value is
    // first held within ±9.0e18, just inside that range. A fraction is cut off towards zero.
    return static_cast<std::int64_t>(std::clamp(value, -9.0e18, 9.0e18));
}

// How many of a full window's frames cover the valid samples: the frames the model computed past
// the end of the audio are dropped, one frame is always kept.
struct SpotterFrameTrim {
    // Audio samples that one output frame stands for, as a fraction, since the window need not
    // divide evenly by the frame count.
    double samplesPerFrame = 0;
    // Frames needed to cover the valid samples, rounded up and not yet limited to the frames that
    // exist.
    double validFrames = 0;
    int keptFrames = 0;

    // Nothing to trim without frames or for a full window.
    static std::optional<SpotterFrameTrim> of(int frames, int sampleCount) {
        if (frames <= 0 || sampleCount >= CtcKeywordSpotter::maxModelSamples) {
            return std::nullopt;
        }
        // The model's frames are taken to spread evenly over the full window. If a window of 1000
        // samples gave 10 frames, each would cover 100 samples, and 250 valid samples would keep
        // ceil(2.5) = 3 frames. A sample count of 0 gives 0 valid frames, which the lower limit
        // raises to 1.
        const double samplesPerFrame = static_cast<double>(CtcKeywordSpotter::maxModelSamples) / frames;
        const double validFrames = std::ceil(sampleCount / samplesPerFrame);
        return SpotterFrameTrim{.samplesPerFrame = samplesPerFrame,
                                .validFrames = validFrames,
                                .keptFrames =
                                    std::max(1, static_cast<int>(std::min<double>(frames, validFrames)))};
    }
};

} // namespace

CtcKeywordSpotter::CtcKeywordSpotter(CtcModels models, int blankId)
    : logger_("CtcKeywordSpotter"), models_(std::move(models)), blankId_(blankId) {}

CtcKeywordSpotter::SpotKeywordsResult
CtcKeywordSpotter::spotKeywordsWithLogProbs(const std::vector<float>& audioSamples,
                                            const CustomVocabularyContext& customVocabulary,
                                            std::optional<float> minScore) const {
    if (audioSamples.empty()) {
        return {};
    }
    // Audio of exactly one window still takes the single pass. Longer audio must be split, because
    // the single pass reads no further than the first window.
    const CtcLogProbResult computed = audioSamples.size() > static_cast<std::size_t>(maxModelSamples)
                                          ? computeLogProbsChunked(audioSamples)
                                          : computeWithStagedModels(audioSamples);
    return spotKeywordsFromLogProbs(computed.logProbs, computed.frameDuration, customVocabulary, minScore);
}

// Runs one independent search per term, so detections come out in vocabulary order and, within a
// term, by start frame. Hits of different terms may cover the same frames. The result holds a copy
// of the matrix, and an empty matrix gives a default result.
CtcKeywordSpotter::SpotKeywordsResult
CtcKeywordSpotter::spotKeywordsFromLogProbs(const Matrix& logProbs, double frameDuration,
                                            const CustomVocabularyContext& customVocabulary,
                                            std::optional<float> minScore) const {
    if (logProbs.empty()) {
        return {};
    }
    const int totalFrames = static_cast<int>(logProbs.size());
    SpotKeywordsResult result{
        .detections = {}, .logProbs = logProbs, .frameDuration = frameDuration, .totalFrames = totalFrames};
    for (const CustomVocabularyTerm& term : customVocabulary.terms) {
        // Characters are user-perceived characters.
        const auto length = static_cast<int>(platform::graphemeCount(term.text()));
        if (length < customVocabulary.minTermLength) {
            if (debugMode_) {
                logger_.debug(fmt::format("  Skipping '{}': too short ({} < {} chars)", term.text(), length,
                                          customVocabulary.minTermLength));
            }
            continue;
        }
        // The second id list is used only when the first is absent. A first list that is present
        // but empty does not fall back; the term is skipped below.
        const std::optional<std::vector<int>>& tokens =
            term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        if (!tokens || tokens->empty()) {
            continue;
        }
        // The default threshold applies as it stands, whatever the term's length. Only a threshold
        // given by the caller is adjusted for the token count.
        float threshold = ContextBiasingConstants::defaultMinSpotterScore;
        if (minScore) {
            // Wildcards count as tokens here, though the score is averaged without them. With a
            // baseline of 3 and a relaxation of 1.0 per token, say, a 5-token term and a minimum
            // of −10 would get the threshold −12; a term at or below the baseline keeps −10.
            const int extraTokens = std::max(0, static_cast<int>(tokens->size()) -
                                                    ContextBiasingConstants::baselineTokenCountForThreshold);
            threshold = *minScore - static_cast<float>(extraTokens) *
                                        ContextBiasingConstants::thresholdRelaxationPerToken;
        }
        for (const CtcDPAlgorithm::Occurrence& occurrence :
             CtcDPAlgorithm::ctcWordSpotMultiple(logProbs, *tokens, threshold, true, blankId_)) {
            // The end frame is exclusive, so its time is where the last matched frame ends: frames
            // 10 to 15 at 0.08 s run from 0.8 s to 1.2 s.
            result.detections.push_back({
                .term = term,
                .score = occurrence.score,
                .totalFrames = totalFrames,
                .startFrame = occurrence.startFrame,
                .endFrame = occurrence.endFrame,
                .startTime = occurrence.startFrame * frameDuration,
                .endTime = occurrence.endFrame * frameDuration,
            });
        }
    }
    return result;
}

// Scores the single best match inside a half-open frame range, without applying a threshold. Only
// the rows of that range reach the search, so no path can begin or end outside it. The returned
// frames count from the start of the whole matrix.
CtcKeywordSpotter::ConstrainedScore
CtcKeywordSpotter::ctcWordSpotConstrained(const Matrix& logProbs, const std::vector<int>& keywordTokens,
                                          int searchStartFrame, int searchEndFrame) const {
    const int lo = std::max(0, searchStartFrame);
    const int hi = std::min(searchEndFrame, static_cast<int>(logProbs.size()));
    const auto n = static_cast<int>(keywordTokens.size());
    // A range with fewer frames than keyword positions, wildcards included, counts as unmatchable.
    // The answer is then −∞ with an empty range at the clamped start; this also keeps row n, read
    // below, inside the table.
    if (n == 0 || lo >= hi || hi - lo < n) {
        return {.score = spotterNegativeInfinity, .startFrame = lo, .endFrame = lo};
    }
    // A view, not a copy: row 0 of the window is frame lo of the matrix.
    const std::span<const std::vector<float>> window(logProbs.data() + lo, static_cast<std::size_t>(hi - lo));
    const CtcDPAlgorithm::DPTables tables = CtcDPAlgorithm::fillDPTable(window, keywordTokens, blankId_);
    // Table row t covers the first t frames, so the scan begins at row n and includes the row
    // after the last frame. The strict comparison keeps the earliest end among equal scores.
    int bestRow = n;
    for (int t = n + 1; t <= hi - lo; ++t) {
        if (tables.dp[t][n] > tables.dp[bestRow][n]) {
            bestRow = t;
        }
    }
    const int realTokens = CtcDPAlgorithm::nonWildcardCount(keywordTokens);
    const float best = tables.dp[bestRow][n];
    // The mean per real token makes keywords of different lengths comparable: a path score of −6
    // for the ids 12, −1, 40 becomes −3. A keyword of wildcards alone keeps its plain score, as
    // there is nothing to divide by. Adding lo turns window rows into matrix frames, so row 3 in a
    // window from 20 is frame 23.
    return {.score = realTokens == 0 ? best : best / static_cast<float>(realTokens),
            .startFrame = lo + tables.backtrack[bestRow][n],
            .endFrame = lo + tables.lastMatch[bestRow][n]};
}

// Works on a copy and treats each row by itself, so rows may differ in length. The bias comes
// after the normalisation; applied before it, it would shift the other classes as well.
CtcKeywordSpotter::Matrix CtcKeywordSpotter::applyLogSoftmax(const Matrix& rawLogits, int blankId,
                                                             float temperature, float blankBias) {
    Matrix rows = rawLogits;
    for (std::vector<float>& row : rows) {
        logSoftmaxRow(row, temperature);
        // Not renormalised: the bias only makes the blank less likely to win.
        if (blankBias != 0.0f && blankId >= 0 && static_cast<std::size_t>(blankId) < row.size()) {
            // Subtracting in the log domain scales the probability: a bias of 0.693 halves the
            // blank's, and a negative bias would raise it.
            row[static_cast<std::size_t>(blankId)] -= blankBias;
        }
    }
    return rows;
}

// Joins windows in time order, averaging the last frames so far with the first frames of the next
// window and appending the rest. Two windows of 10 frames with an overlap of 2 give 10 + 8 = 18
// frames. Empty windows are passed over, and a negative overlap counts as 0.
CtcKeywordSpotter::Matrix CtcKeywordSpotter::stitchWindows(const std::vector<Matrix>& windows,
                                                           int overlapFrames) {
    Matrix stitched;
    for (const Matrix& window : windows) {
        if (window.empty()) {
            continue;
        }
        if (stitched.empty()) {
            stitched = window;
            continue;
        }
        // Limited to the rows already stitched, so that the index counted back from the end below
        // cannot go under zero.
        const std::size_t overlap =
            std::min(stitched.size(), static_cast<std::size_t>(std::max(0, overlapFrames)));
        const std::size_t averaged = std::min(window.size(), overlap);
        for (std::size_t i = 0; i < averaged; ++i) {
            std::vector<float>& row = stitched[stitched.size() - averaged + i];
            const std::vector<float>& next = window[i];
            // Only the classes both rows have.
            row.resize(std::min(row.size(), next.size()));
            for (std::size_t c = 0; c < row.size(); ++c) {
                row[c] = averageLogProbs(row[c], next[c]);
            }
        }
        // In this branch averaged equals overlap, so the rows appended are exactly those not yet
        // merged. A window no longer than the overlap adds no frames.
        if (overlap < window.size()) {
            stitched.insert(stitched.end(), window.begin() + static_cast<std::ptrdiff_t>(averaged),
                            window.end());
        }
    }
    return stitched;
}

// Averages the probabilities, not their logs: ln 0.2 and ln 0.4 give ln 0.3, where the mean of the
// logs would give about ln 0.28. If one value is −∞ the result is the other less ln 2; if both
// are, it stays −∞.
float CtcKeywordSpotter::averageLogProbs(float a, float b) {
    return logAddExp(a, b) - spotterLn2;
}

// Only ever shortens the matrix, since the kept count never exceeds the frame count. An empty
// matrix or a full window passes through unchanged.
CtcKeywordSpotter::Matrix CtcKeywordSpotter::trimLogProbs(Matrix logProbs, int audioSampleCount) {
    if (const auto trim = SpotterFrameTrim::of(static_cast<int>(logProbs.size()), audioSampleCount)) {
        logProbs.resize(static_cast<std::size_t>(trim->keptFrames));
    }
    return logProbs;
}

// Builds the mel model's audio input, which has the full window length however short the audio is.
// The caller must keep validCount within both the samples and the window, as the copy does not
// check it. A leading dimension of 1 leaves the flat layout as it is, so both shapes are filled
// alike.
std::shared_ptr<MultiArray> CtcKeywordSpotter::prepareAudioArray(const std::vector<float>& audioSamples,
                                                                 int validCount) const {
    // The shape and element type the mel model declares for its input; one dimension of float32
    // when it declares none.
    bool twoDimensional = false;
    MultiArrayDataType dataType = MultiArrayDataType::float32;
    const auto& inputs = models_.melSpectrogram->modelDescription().inputDescriptionsByName;
    if (const auto declared = inputs.find("audio");
        declared != inputs.end() && declared->second.multiArrayConstraint) {
        twoDimensional = declared->second.multiArrayConstraint->shape.size() == 2;
        // Any other declared element type is treated as float32.
        if (declared->second.multiArrayConstraint->dataType == MultiArrayDataType::float16) {
            dataType = MultiArrayDataType::float16;
        }
    }
    const auto length = static_cast<std::size_t>(maxModelSamples);
    auto array = MultiArray::make(
        twoDimensional ? std::vector<std::size_t>{1, length} : std::vector<std::size_t>{length}, dataType);
    const auto count = static_cast<std::size_t>(validCount);
    // Half-precision elements are written as their 16-bit patterns, hence the unsigned integer
    // pointer.
    if (dataType == MultiArrayDataType::float16) {
        platform::convertFloatToHalf(audioSamples.data(), array->data<std::uint16_t>(), count);
    } else {
        std::copy_n(audioSamples.begin(), count, array->data<float>());
    }
    if (debugMode_) {
        float largest = 0;
        double sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            largest = std::max(largest, std::abs(audioSamples[i]));
            sum += audioSamples[i];
        }
        const double mean = count == 0 ? 0.0 : sum / static_cast<double>(count);
        logger_.debug(fmt::format("  Audio input: count={}/{}, abs_max={:.4f}, mean={:.6f}", count,
                                  maxModelSamples, largest, mean));
        std::vector<std::string> middle;
        // Starts at the midpoint and lists at most five samples; audio of 3 samples shows the two
        // from index 1.
        for (std::size_t i = count / 2; i < count && middle.size() < 5; ++i) {
            middle.push_back(fmt::format("{:.4f}", audioSamples[i]));
        }
        logger_.debug(fmt::format("  mid_5=[{}]", fmt::join(middle, ", ")));
    }
    return array;
}

// Runs one window through both models and returns normalised log-probabilities cut to the valid
// audio. The mel features feed the encoder together with their valid length, so that length must
// be settled first. A missing model, a missing output or an unusable length throws.
CtcKeywordSpotter::CtcLogProbResult
CtcKeywordSpotter::computeWithStagedModels(const std::vector<float>& audioSamples) const {
    // A spotter made for matrices alone has no models to run.
    if (!models_.melSpectrogram || !models_.encoder) {
        throw ASRError::processingFailed("CTC models are not loaded");
    }
    // Samples past one window are ignored here, and it is this limited count that sets the
    // trimming and the frame duration below.
    const int n = static_cast<int>(std::min<std::size_t>(audioSamples.size(), maxModelSamples));

    DictionaryFeatureProvider melInput;
    melInput.set("audio", FeatureValue(prepareAudioArray(audioSamples, n)));
    // Since the audio array has a fixed length, this is what tells the model how many samples are
    // real.
    melInput.set("audio_length", FeatureValue(spotterInt32Scalar(n)));
    const DictionaryFeatureProvider melOutput = models_.melSpectrogram->prediction(melInput, {});
    const std::shared_ptr<MultiArray> features = melOutput.multiArray("melspectrogram_features");
    if (!features) {
        throw ASRError::processingFailed("Missing melspectrogram_features from CTC MelSpectrogram model");
    }

    // The model's own count of valid frames, unless the features' layout fixes where it is.
    const std::vector<std::size_t>& shape = features->shape();
    std::optional<std::int64_t> melLength;
    if (const auto declaredLength = melOutput.multiArray("mel_length")) {
        melLength = spotterLeadingInteger(*declaredLength);
    }
    // With no usable reported length, the last dimension stands in. For features of rank 4 the
    // third dimension then replaces either value: the shape [1, 1, 1501, 80] gives 1501 even if
    // the model reported something else.
    if (!melLength && !shape.empty()) {
        melLength = static_cast<std::int64_t>(shape.back());
    }
    if (shape.size() == 4) {
        melLength = static_cast<std::int64_t>(shape[2]);
    }
    if (debugMode_) {
        logger_.debug(fmt::format("Mel features shape: {}, mel_length: {}", spotterShapeText(shape),
                                  melLength ? std::to_string(*melLength) : "nil"));
    }
    // A missing length becomes 0, so it fails the same check as a reported length below 1.
    const std::int64_t encoderLength = melLength.value_or(0);
    if (encoderLength < 1) {
        throw ASRError::processingFailed("Invalid mel_length for CTC encoder input");
    }

    DictionaryFeatureProvider encoderInput;
    encoderInput.set("melspectrogram_features", FeatureValue(features));
    encoderInput.set("mel_length", FeatureValue(spotterInt32Scalar(encoderLength)));
    auto one = MultiArray::make({1, 1, 1, 1}, MultiArrayDataType::float16);
    one->data<std::uint16_t>()[0] = platform::floatToHalf(1.0f);
    encoderInput.set("input_1", FeatureValue(std::move(one)));
    const DictionaryFeatureProvider encoderOutput = models_.encoder->prediction(encoderInput, {});

    const std::shared_ptr<MultiArray> raw = encoderOutput.multiArray("ctc_head_raw_output");
    const std::shared_ptr<MultiArray> postSoftmax = encoderOutput.multiArray("ctc_head_output");
    // The raw output wins when the encoder gives both. The reference is bound to one of the two
    // local pointers, which keep the array alive while it is read.
    const std::shared_ptr<MultiArray>& output = raw ? raw : postSoftmax;
    if (debugMode_) {
        logger_.debug(fmt::format("CTC outputs available: ctc_head_raw_output={}, ctc_head_output={}",
                                  raw != nullptr, postSoftmax != nullptr));
    }
    if (!output) {
        throw ASRError::processingFailed(
            "Missing CTC head output from encoder model (expected ctc_head_raw_output or ctc_head_output)");
    }
    if (debugMode_) {
        logger_.debug("CTC raw output shape: " + spotterShapeText(output->shape()));
        logger_.debug(raw ? "Using output: ctc_head_raw_output (raw logits)"
                          : "Using output: ctc_head_output (post-softmax)");
    }

    Matrix logProbs = makeLogProbs(*output);
    const auto frames = static_cast<int>(logProbs.size());
    // Worked out here for the log alone; the trimming itself follows and repeats the calculation.
    if (const auto trim = SpotterFrameTrim::of(frames, n); debugMode_ && trim) {
        logger_.debug("[DEBUG] Trimming CTC frames:");
        logger_.debug(fmt::format("[DEBUG]   totalFrames={}, sampleCount={}, maxModelSamples={}", frames, n,
                                  maxModelSamples));
        logger_.debug(fmt::format("[DEBUG]   samplesPerFrame={:.2f}, validFrames={}, clampedFrames={}",
                                  trim->samplesPerFrame, static_cast<std::int64_t>(trim->validFrames),
                                  trim->keptFrames));
    }
    // This must come before the frame duration is computed, which divides by the frames kept.
    logProbs = trimLogProbs(std::move(logProbs), n);
    const auto kept = static_cast<int>(logProbs.size());
    if (debugMode_) {
        logger_.debug(fmt::format("Log-probs: {} frames (total: {}), vocab size: {}", kept, frames,
                                  logProbs.empty() ? 0 : logProbs.front().size()));
    }
    // The valid audio is spread over the kept frames: at 16000 samples a second, 8000 samples in
    // 10 frames would give 0.05 s each. Without frames the duration is 0, which the chunked path
    // takes as having no result.
    return {.logProbs = std::move(logProbs),
            .frameDuration = kept == 0 ? 0.0 : static_cast<double>(n) / kept / sampleRate,
            .totalFrames = kept,
            .audioSamplesUsed = n};
}

// The rank decides how the array is read: frames before classes for rank 3, classes before frames
// for rank 4. Any other rank throws, because its axes would be unknown.
CtcKeywordSpotter::Matrix CtcKeywordSpotter::makeLogProbs(const MultiArray& output) const {
    const std::size_t rank = output.shape().size();
    if (rank != 3 && rank != 4) {
        throw ASRError::processingFailed("Unexpected CTC output rank: " + spotterShapeText(output.shape()));
    }
    // A post-softmax output goes through the log-softmax too.
    return applyLogSoftmax(
        readCtcFrames(output, rank == 3 ? CtcFrameLayout::frameMajor : CtcFrameLayout::classMajor), blankId_,
        temperature, blankBias);
}

// Cuts long audio into overlapping windows, runs each through the models and stitches the matrices
// into one. An exception from any window ends the whole computation, with no partial result.
CtcKeywordSpotter::CtcLogProbResult
CtcKeywordSpotter::computeLogProbsChunked(const std::vector<float>& audioSamples) const {
    const auto total = static_cast<std::int64_t>(audioSamples.size());
    const std::int64_t stride = maxModelSamples - chunkOverlapSamples;
    std::vector<std::pair<std::int64_t, std::int64_t>> bounds;
    // The first window to reach the end is the last. With a window of 100, an overlap of 20 and
    // 250 samples, the stride is 80 and the bounds are 0–100, 80–180 and 160–250. The stride must
    // stay positive, or the loop would not advance.
    for (std::int64_t start = 0;; start += stride) {
        bounds.emplace_back(start, std::min(start + maxModelSamples, total));
        if (start + maxModelSamples >= total) {
            break;
        }
    }
    if (debugMode_) {
        logger_.debug("=== Chunked CTC Processing ===");
        logger_.debug(
            fmt::format("Total samples: {} ({:.2f}s)", total, static_cast<double>(total) / sampleRate));
        logger_.debug(fmt::format("Chunk size: {}, overlap: {}, stride: {}", maxModelSamples,
                                  chunkOverlapSamples, stride));
        logger_.debug(fmt::format("Number of chunks: {}", bounds.size()));
    }

    std::vector<CtcLogProbResult> results;
    for (std::size_t k = 0; k < bounds.size(); ++k) {
        const auto [start, end] = bounds[k];
        if (debugMode_) {
            logger_.debug(fmt::format("  Chunk {}/{}: samples [{}-{}] = [{:.2f}-{:.2f}s]", k + 1,
                                      bounds.size(), start, end, static_cast<double>(start) / sampleRate,
                                      static_cast<double>(end) / sampleRate));
        }
        const std::vector<float> window(audioSamples.begin() + start, audioSamples.begin() + end);
        results.push_back(computeWithStagedModels(window));
        if (debugMode_) {
            logger_.debug(fmt::format("    -> {} frames, frameDuration={:.4f}s", results.back().totalFrames,
                                      results.back().frameDuration));
        }
    }
    // A first window without frames has duration 0, and dividing by it below would give no usable
    // overlap, so the whole result is empty.
    if (results.empty() || !(results.front().frameDuration > 0)) {
        return {};
    }
    // The first window's duration serves the whole matrix. A shorter last window can have a
    // slightly different one, because its frame count is rounded up.
    const double frameDuration = results.front().frameDuration;
    // Rounded down, so only whole shared frames are averaged: an overlap of 2 s at 0.3 s a frame
    // is 6.67 frames and gives 6.
    const auto overlapFrames =
        static_cast<int>(std::floor((static_cast<double>(chunkOverlapSamples) / sampleRate) / frameDuration));
    std::vector<Matrix> windows;
    windows.reserve(results.size());
    for (CtcLogProbResult& result : results) {
        // The matrices are moved out, so the results must not be used for their log-probabilities
        // after this loop.
        windows.push_back(std::move(result.logProbs));
    }
    Matrix stitched = stitchWindows(windows, overlapFrames);
    if (debugMode_) {
        logger_.debug(fmt::format("Concatenated: {} total frames", stitched.size()));
        logger_.debug(fmt::format("Overlap frames averaged: {} per boundary", overlapFrames));
        logger_.debug("==============================");
    }
    // Counted before the matrix is moved into the result.
    const auto frames = static_cast<int>(stitched.size());
    return {.logProbs = std::move(stitched),
            .frameDuration = frameDuration,
            .totalFrames = frames,
            .audioSamplesUsed = static_cast<int>(total)};
}

} // namespace sonqua
