/*
 * Scores audio for speech one fixed-size window at a time and turns the scores into segments or
 * stream events. The constructors load a model or take one; the entry points for files, buffers
 * and samples meet in a loop that feeds each window's output state into the next. Streaming
 * callers carry that state themselves, passing the returned one to their next call. Inference runs
 * under operationLock_, because windows share pooled input buffers. Segmentation and event
 * decisions work on the resulting probabilities afterwards, outside the lock.
 */
#include "Sonqua/Audio/VadManager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "Platform/Foundation/StandardDirectories.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/Audio/SileroWindowBackend.h"
#include "Sonqua/Audio/VadSpeechSegmenter.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Hub/ModelHub.h"

namespace sonqua {

namespace fs = std::filesystem;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// The model's audio input: the context, then the window.
constexpr std::size_t vadAudioInputLength = VadState::contextLength + VadManager::chunkSize;

std::string lowerCased(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The first 128 values of a state output; an output shorter than that leaves zeros behind it.
std::vector<float> vadStateValues(const MultiArray& array) {
    std::vector<float> values(VadState::stateLength, 0.0f);
    // Values beyond stateLength are dropped, so the state keeps its fixed size whatever the model
    // returns.
    const std::size_t count = std::min(array.count(), VadState::stateLength);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
    return values;
}

// Zeroes the row, then copies what fits of each part at its offset.
void fillVadInput(MultiArray& array, std::span<const float> first, std::span<const float> second,
                  std::size_t secondOffset) {
    float* data = array.data<float>();
    const std::size_t count = array.count();
    // Pooled buffers may still hold an earlier window's values, so clearing comes first. With an
    // offset of 64 and a first part of 10 values, slots 10 to 63 stay zero.
    std::fill_n(data, count, 0.0f);
    std::copy_n(first.begin(), std::min({first.size(), count, secondOffset}), data);
    // The state inputs pass an offset equal to their length, which skips this branch; only the
    // audio input has a second part.
    if (count > secondOffset) {
        std::copy_n(second.begin(), std::min(second.size(), count - secondOffset), data + secondOffset);
    }
}

constexpr std::int64_t streamMinimum = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t streamMaximum = std::numeric_limits<std::int64_t>::max();

// Saturating addition: stream positions stick at the limits instead of overflowing, which is
// undefined for signed integers. A sum can overflow only in the direction of b's sign, so maximum
// + 1 stays at the maximum.
std::int64_t streamAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? streamMaximum : streamMinimum) : sum;
}

// The saturating counterpart for differences, with the sign test reversed: taking away a positive
// b can only run off the low end.
std::int64_t streamSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    return __builtin_sub_overflow(a, b, &difference) ? (b > 0 ? streamMinimum : streamMaximum) : difference;
}

// Seconds to the nearest multiple of 10^-decimals, halves away from zero.
double streamEventTime(std::int64_t sampleIndex, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // At 16000 samples a second, sample 6592 lies at 0.412 s, which one decimal turns into 0.4.
    // The cast makes the division floating-point.
    return std::round(static_cast<double>(sampleIndex) / VadManager::sampleRate * scale) / scale;
}

} // namespace

VadManager::VadManager(VadConfig config, const DownloadProgressHandler& progressHandler,
                       const DownloadContext& context)
    : VadManager(true, config) {
    loadUnifiedModel(getDefaultBaseDirectory(), progressHandler, context);
}

// The directory is a base folder: models are kept in its "Models" subfolder, not directly in it.
VadManager::VadManager(VadConfig config, const fs::path& modelDirectory,
                       const DownloadProgressHandler& progressHandler, const DownloadContext& context)
    : VadManager(true, config) {
    loadUnifiedModel(modelDirectory, progressHandler, context);
}

// A null model is accepted here and shows up later, as notInitialized on the first window
// processed.
VadManager::VadManager(VadConfig config, std::shared_ptr<platform::Model> vadModel)
    : VadManager(true, config) {
    vadModel_ = std::move(vadModel);
    logger_.info("VAD initialized with provided model");
}

// The common starting point of the public constructors; the unnamed bool only sets its signature
// apart. Delegating to it means the logger and configuration are ready before loadUnifiedModel
// uses them.
VadManager::VadManager(bool, VadConfig config)
    : logger_("VadManager"), config_(config), audioConverter_(std::nullopt, false) {}

fs::path VadManager::getDefaultBaseDirectory() {
    return platform::StandardDirectories::applicationSupport() / "Sonqua";
}

void VadManager::loadUnifiedModel(const fs::path& baseDirectory,
                                  const DownloadProgressHandler& progressHandler,
                                  const DownloadContext& context) {
    // Load time comes from the context's clock, so it follows whichever clock the caller supplied;
    // window timings use steady_clock instead.
    platform::Clock& clock = context.clockOrSystem();
    const auto started = clock.now();
    const std::string file(ModelNames::VAD::sileroVadFile);
    // The Linux model set's bundle runs on this back end.
    SileroWindowBackend::registerOnce();
    const LoadedModels loaded =
        ModelHub::loadModels(Repo::vad, {file}, baseDirectory / "Models", config_.computeUnits, std::nullopt,
                             DownloadConfig::defaultConfig(), progressHandler, context);
    vadModel_ = unifiedModel(loaded, logger_);
    logger_.info("VAD model loaded successfully");
    const double elapsed = std::chrono::duration<double>(clock.now() - started).count();
    logger_.info(fmt::format("VAD system initialized in {:.2f}s", elapsed));
}

// An entry that is present but null counts as missing, so a successful load leaves vadModel_
// non-null.
std::shared_ptr<platform::Model> VadManager::unifiedModel(const LoadedModels& loaded,
                                                          const AppLogger& logger) {
    const auto found = loaded.find(std::string(ModelNames::VAD::sileroVadFile));
    if (found == loaded.end() || !found->second) {
        logger.error("Failed to load VAD model from downloaded models");
        throw VadError::modelLoadingFailed();
    }
    return found->second;
}

// Without an input state the chunk is judged as the start of a recording. To continue a sequence,
// pass the previous result's outputState.
VadResult VadManager::processChunk(std::span<const float> chunk, std::optional<VadState> inputState) {
    std::lock_guard guard(operationLock_);
    return processChunkLocked(chunk, inputState.value_or(VadState::initial()));
}

// The caller must hold operationLock_. The batch loop takes it once for a whole recording, so no
// other call slips in between its windows.
VadResult VadManager::processChunkLocked(std::span<const float> chunk, const VadState& state) {
    if (!vadModel_) {
        throw VadError::notInitialized();
    }
    // Timing starts after the lock is taken, so processingTime covers padding and inference but
    // not the wait for other calls.
    const auto started = std::chrono::steady_clock::now();
    // A short chunk is filled up by repeating its last sample, an empty one with zeros. Samples
    // past chunkSize are not scored.
    std::vector<float> window(chunkSize, chunk.empty() ? 0.0f : chunk.back());
    std::copy_n(chunk.begin(), std::min(chunk.size(), chunkSize), window.begin());

    Prediction prediction = processUnifiedModel(window, state, *vadModel_);
    VadResult result;
    result.probability = prediction.probability;
    result.isVoiceActive = prediction.probability >= config_.defaultThreshold;
    result.processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.outputState.hiddenState = std::move(prediction.hiddenState);
    result.outputState.cellState = std::move(prediction.cellState);
    // Taken from the padded window: after a chunk that falls short by contextLength samples or
    // more, the next context is one repeated value.
    result.outputState.context.assign(window.end() - VadState::contextLength, window.end());
    return result;
}

// Whatever runPrediction throws, its own missing-output errors included, reaches callers as
// modelProcessingFailed with the description as detail.
VadManager::Prediction VadManager::processUnifiedModel(std::span<const float> window, const VadState& state,
                                                       const platform::Model& model) {
    try {
        return runPrediction(window, state, model);
    } catch (...) {
        const std::string description = localizedDescription(std::current_exception());
        logger_.error("Model processing failed: " + description);
        throw VadError::modelProcessingFailed(description);
    }
}

VadManager::Prediction VadManager::runPrediction(std::span<const float> window, const VadState& state,
                                                 const platform::Model& model) {
    // The runtime's temporaries (inputs provider, outputs) go at the end of this scope, window by window.
    const auto f32 = MultiArrayDataType::float32;
    // Buffers are requested by name, so two predictions at once could write to the same ones; this
    // is why the lock must be held.
    auto audio = memoryOptimizer_.getPooledBuffer("vad_audio_input", {1, vadAudioInputLength}, f32);
    auto hidden = memoryOptimizer_.getPooledBuffer("vad_hidden_state", {1, VadState::stateLength}, f32);
    auto cell = memoryOptimizer_.getPooledBuffer("vad_cell_state", {1, VadState::stateLength}, f32);
    fillVadInput(*audio, state.context, window, VadState::contextLength);
    fillVadInput(*hidden, state.hiddenState, {}, VadState::stateLength);
    fillVadInput(*cell, state.cellState, {}, VadState::stateLength);

    const platform::DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"audio_input", audio}, {"hidden_state", hidden}, {"cell_state", cell}});
    const platform::DictionaryFeatureProvider outputs = model.prediction(inputs);

    const auto missing = [this](const char* logLine, const char* text) {
        logger_.error(logLine);
        return VadError::modelProcessingFailed(text);
    };
    // The probability must hold at least one value, whereas a state output need only exist:
    // vadStateValues fills up a short one.
    const auto probability = featureValue(outputs, {"vad_output"});
    if (!probability || probability->count() == 0) {
        throw missing("No vad output found", "No VAD output");
    }
    const auto nextHidden = featureValue(outputs, {"new_hidden_state"});
    if (!nextHidden) {
        throw missing("No new hidden state output found", "No new hidden state output");
    }
    const auto nextCell = featureValue(outputs, {"new_cell_state"});
    if (!nextCell) {
        throw missing("No new cell state output found", "No new cell state output");
    }
    // Values are copied out here, so the result refers to neither the outputs nor the pooled
    // buffers.
    return {static_cast<float>(probability->number(0)), vadStateValues(*nextHidden),
            vadStateValues(*nextCell)};
}

// Tries exact names first, then a case-insensitive substring match, so "vad_output" also finds
// "Model_VAD_Output_1". Returns null when neither pass yields an array.
std::shared_ptr<MultiArray> VadManager::featureValue(const platform::FeatureProvider& outputs,
                                                     const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (auto exact = outputs.multiArray(name)) {
            return exact;
        }
    }
    const std::set<std::string> available = outputs.featureNames();
    for (const std::string& name : names) {
        const std::string wanted = lowerCased(name);
        // The set is sorted, so among several matches the first in byte order wins. If that one is
        // not an array, the search moves on to the next wanted name, not the next match.
        const auto match = std::ranges::find_if(available, [&](const std::string& candidate) {
            return lowerCased(candidate).find(wanted) != std::string::npos;
        });
        if (match != available.end()) {
            if (auto array = outputs.multiArray(*match)) {
                return array;
            }
        }
    }
    return nullptr;
}

std::vector<VadResult> VadManager::processAudioSamples(std::span<const float> samples) {
    std::lock_guard guard(operationLock_);
    return processAudioSamplesLocked(samples);
}

std::vector<VadResult> VadManager::processAudioSamplesLocked(std::span<const float> samples) {
    std::vector<VadResult> results;
    // Division rounded up: 10000 samples in windows of 4096 give 14095 / 4096 = 3 results, the
    // last from 1808 samples plus padding. Empty input gives no results.
    results.reserve((samples.size() + chunkSize - 1) / chunkSize);
    VadState state = VadState::initial();
    for (std::size_t start = 0; start < samples.size(); start += chunkSize) {
        VadResult result =
            processChunkLocked(samples.subspan(start, std::min(chunkSize, samples.size() - start)), state);
        // Carrying the state over is what makes the windows one continuous recording; each call to
        // this method starts afresh.
        state = result.outputState;
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<VadResult> VadManager::process(const fs::path& audioFile) {
    // Conversion happens before the lock is taken, so a long file holds up other detections only
    // while it is being scored.
    const std::vector<float> samples = audioConverter_.resampleAudioFile(audioFile);
    return processAudioSamples(samples);
}

std::vector<VadResult> VadManager::process(const platform::AudioPCMBuffer& buffer) {
    const std::vector<float> samples = audioConverter_.resampleBuffer(buffer);
    return processAudioSamples(samples);
}

std::vector<VadResult> VadManager::process(std::span<const float> samples) {
    return processAudioSamples(samples);
}

VadError VadError::modelProcessingFailed(std::string detail) {
    const std::string description = "Model processing failed: " + detail;
    return VadError(Case::modelProcessingFailed, description, std::move(detail));
}

VadError VadError::notInitialized() {
    return VadError(Case::notInitialized, "VAD system not initialized");
}

VadError VadError::modelLoadingFailed() {
    return VadError(Case::modelLoadingFailed, "Failed to load VAD model");
}

std::vector<VadSegment> VadManager::segmentSpeech(const std::vector<VadResult>& results,
                                                  std::int64_t totalSamples,
                                                  const VadSegmentationConfig& config) const {
    // The configured threshold goes along as the base value, the same one streaming hands to
    // config.thresholds.
    return VadSpeechSegmenter::segments(results, totalSamples, config, config_.defaultThreshold);
}

std::vector<VadSegment> VadManager::segmentSpeech(std::span<const float> samples,
                                                  const VadSegmentationConfig& config) {
    const std::vector<VadResult> results = processAudioSamples(samples);
    // Passes the true sample count rather than the padded windows' total: 10000, not 3 × 4096 =
    // 12288.
    return segmentSpeech(results, static_cast<std::int64_t>(samples.size()), config);
}

std::vector<std::vector<float>> VadManager::segmentSpeechAudio(std::span<const float> samples,
                                                               const VadSegmentationConfig& config) {
    const auto total = static_cast<std::int64_t>(samples.size());
    std::vector<std::vector<float>> pieces;
    for (const VadSegment& segment : segmentSpeech(samples, config)) {
        // Both ends are held within the audio and end never falls below start, so the iterators
        // stay valid. With 10000 samples, a segment from 9000 to 12288 yields 1000 samples; one
        // wholly past the end yields an empty piece, keeping pieces and segments in step.
        const std::int64_t start = std::clamp<std::int64_t>(segment.startSample(sampleRate), 0, total);
        const std::int64_t end = std::max(start, std::min(total, segment.endSample(sampleRate)));
        pieces.emplace_back(samples.begin() + start, samples.begin() + end);
    }
    return pieces;
}

VadStreamResult VadManager::processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                                  const VadSegmentationConfig& config, bool returnSeconds,
                                                  int timeResolution) {
    const VadResult window = processChunk(chunk, state.modelState);
    // The position advances by the chunk's real length, not by the padded window's.
    const auto length = static_cast<std::int64_t>(chunk.size());
    std::int64_t end = 0;
    if (__builtin_add_overflow(state.processedSamples, length, &end)) {
        throw std::overflow_error("VadManager: the stream's sample count overflowed");
    }
    const auto [positive, negative] = config.thresholds(config_.defaultThreshold);
    const std::int64_t pad = config.speechPadSamples();
    const std::int64_t minSilence = config.minSilenceSamples();
    const float probability = window.probability;

    VadStreamResult result{.state = state, .event = std::nullopt, .probability = probability};
    result.state.modelState = window.outputState;
    result.state.processedSamples = end;
    // Padding can push a start before the beginning of the stream, hence the clamp to 0.
    const auto emit = [&](VadStreamEvent::Kind kind, std::int64_t sampleIndex) {
        sampleIndex = std::max<std::int64_t>(0, sampleIndex);
        result.event =
            VadStreamEvent{.kind = kind,
                           .sampleIndex = sampleIndex,
                           .time = returnSeconds ? std::optional(streamEventTime(sampleIndex, timeResolution))
                                                 : std::nullopt};
    };

    // Two thresholds keep the state from flickering: speech starts at positive and begins to end
    // only below negative. A probability between them changes neither the trigger nor a pending
    // end, so such chunks still count towards the silence once a quieter one follows.
    if (probability >= positive) {
        if (!state.triggered) {
            // end - length is where this chunk begins, and the pad moves the start earlier. For a
            // chunk from 8192 to 12288 with a pad of 1600, the event is at 6592.
            emit(VadStreamEvent::Kind::speechStart, streamSubtract(streamSubtract(end, pad), length));
        }
        result.state.triggered = true;
        // Renewed speech cancels a pending end, so a pause shorter than the minimum does not split
        // the speech.
        result.state.tempEndSample.reset();
    } else if (state.triggered && probability < negative) {
        // Remembers the end of the first quiet chunk; silence is measured from there, so that
        // chunk itself adds nothing. A minimum of 0 ends the speech at once.
        const std::int64_t tempEnd = state.tempEndSample.value_or(end);
        if (streamSubtract(end, tempEnd) < minSilence) {
            result.state.tempEndSample = tempEnd;
        } else {
            // With equal chunks this is the start of the first quiet one plus the pad. For
            // 4096-sample chunks, quiet from 12288, a minimum of 12000 and a pad of 1600, tempEnd
            // is 16384; the fourth quiet chunk ends at 28672, a gap of 12288, and the event is at
            // 16384 + 1600 - 4096 = 13888.
            emit(VadStreamEvent::Kind::speechEnd, streamSubtract(streamAdd(tempEnd, pad), length));
            result.state.triggered = false;
            result.state.tempEndSample.reset();
        }
    }
    return result;
}

} // namespace sonqua
