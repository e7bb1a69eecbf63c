/*
 * Turns a running audio stream into text, one overlapping window at a time. Appended samples
 * collect in samples_, the windower plans which stretch to run next, and processWindow() encodes
 * it and decodes the frames that are new. Positions in plans count from the stream's start, while
 * samples_ holds only the tail from samplesGlobalStart_ on. Decoded text goes to transcriptCache_
 * or, once boosting is configured, to vocabulary_; timings collect in pendingTokenTimings_ until a
 * caller takes them. Models must be loaded before processing.
 */
#include "Sonqua/ASR/Streaming/Unified/StreamingUnifiedAsrManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "Sonqua/ASR/Streaming/StreamingAsrUtils.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedFeatureProviders.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedTokenText.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Recognizers.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/VocabularyBoostingSession.h"

namespace sonqua {

namespace fs = std::filesystem;

StreamingUnifiedAsrManager::StreamingUnifiedAsrManager(
    std::optional<platform::ModelConfiguration> configuration, UnifiedConfig config,
    UnifiedEncoderPrecision encoderPrecision)
    : config_(config), encoderPrecision_(encoderPrecision), windower_(config),
      vocabulary_(config.sampleRate, config.windowSamples()),
      configuration_(configuration.value_or(
          MLModelConfigurationUtils::defaultConfiguration(platform::ComputeUnits::cpuAndNeuralEngine))) {}

std::string StreamingUnifiedAsrManager::displayName() const {
    return fmt::format("Parakeet Unified 0.6B ({}ms)", config_.latencyMs());
}

platform::ModelConfiguration StreamingUnifiedAsrManager::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

void StreamingUnifiedAsrManager::loadModelsFrom(const fs::path& folder) {
    // Held for the whole load, so audio calls wait until the models are in place.
    std::lock_guard lock(mutex_);
    logger_.info("Loading Parakeet Unified CoreML models from " + folder.string() + "...");
    models_.load(
        folder, ModelNames::ParakeetUnified::streamingEncoderFile(encoderPrecision_, config_.contextSuffix()),
        config_, encoderPrecision_, configuration_, config_.windowSamples(), logger_);
    logger_.info(fmt::format("Parakeet Unified models loaded (latency {}ms).", config_.latencyMs()));
}

void StreamingUnifiedAsrManager::loadModels(const std::optional<fs::path>& baseFolder,
                                            const std::optional<platform::ModelConfiguration>& configuration,
                                            const DownloadProgressHandler& progressHandler) {
    // The lock covers just this assignment. loadModelsFrom(), called from the lambda below, locks
    // the same non-recursive mutex, so holding it here until the end would deadlock.
    if (configuration) {
        std::lock_guard lock(mutex_);
        configuration_ = *configuration;
    }
    const fs::path base = baseFolder.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    const Repo repo = Repo::parakeetUnified;
    const auto variant = UnifiedModelSet::downloadVariant(false, encoderPrecision_);
    ModelHub::loadWithRecovery(
        repo, base,
        UnifiedModelSet::requiredFiles(
            ModelNames::ParakeetUnified::streamingEncoderFile(encoderPrecision_, config_.contextSuffix())),
        variant ? std::optional<std::string_view>(*variant) : std::nullopt, DownloadConfig::defaultConfig(),
        progressHandler, [&] { loadModelsFrom(base / repo.folderName()); });
}

void StreamingUnifiedAsrManager::loadModels() {
    loadModels(std::nullopt);
}

void StreamingUnifiedAsrManager::configureVocabularyBoosting(
    const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
    const std::optional<VocabularyRescorerConfig>& config) {
    // Built before the lock is taken, so recognition can go on meanwhile and a throw leaves the
    // present state alone.
    auto session = std::make_shared<const VocabularyBoostingSession>(
        vocabulary, ctcModels, config.value_or(VocabularyBoostingSession::itnDefaultConfig()));
    std::lock_guard lock(mutex_);
    // The second argument is the stream position of the next sample to arrive: a start of 32000
    // with 8000 samples held gives 40000. The text so far moves into vocabulary_ and leaves the
    // cache empty, since currentTranscript() reads from one of the two and not from both.
    vocabulary_.configure(std::move(session),
                          samplesGlobalStart_ + static_cast<std::int64_t>(samples_.size()),
                          std::exchange(transcriptCache_, {}));
    logger_.info(fmt::format("Vocabulary boosting configured with {} terms", vocabulary.terms.size()));
}

void StreamingUnifiedAsrManager::appendAudio(const platform::AudioPCMBuffer& buffer) {
    std::vector<float> converted;
    std::lock_guard lock(mutex_);
    // Converted into a local vector because samples_ and vocabulary_ both need the same new
    // samples. If the conversion throws, neither has been touched.
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, converted);
    samples_.insert(samples_.end(), converted.begin(), converted.end());
    vocabulary_.appendAudio(converted);
}

// Does not cover the tokenizer; finish() checks that one itself because it has to return text.
void StreamingUnifiedAsrManager::requireStages() const {
    if (!models_.swiftMel || !models_.encoder || !models_.decoder || !models_.jointDecision) {
        throw ASRError::notInitialized();
    }
}

void StreamingUnifiedAsrManager::processBufferedAudio() {
    std::lock_guard lock(mutex_);
    requireStages();
    // The stream length so far, dropped samples included. Trimming moves both terms by equal
    // amounts, so the sum holds: 0 + 48000 before and 32000 + 16000 after.
    const auto total = [this] { return samplesGlobalStart_ + static_cast<std::int64_t>(samples_.size()); };
    // `false` limits the plans to windows that the audio fills; finish() passes true to get the
    // rest as well. Trimming follows each window, so a long backlog shrinks as it is worked off.
    while (auto plan = windower_.nextWindow(total(), false)) {
        processWindow(*plan);
        trimSamples();
    }
    rescoreSegment(false);
}

std::string StreamingUnifiedAsrManager::finish() {
    std::lock_guard lock(mutex_);
    if (!models_.tokenizer) {
        throw ASRError::notInitialized();
    }
    requireStages();
    const auto total = [this] { return samplesGlobalStart_ + static_cast<std::int64_t>(samples_.size()); };
    while (auto plan = windower_.nextWindow(total(), true)) {
        processWindow(*plan);
        trimSamples();
    }
    rescoreSegment(true);
    return currentTranscript();
}

void StreamingUnifiedAsrManager::processWindow(const UnifiedStreamingWindower::WindowPlan& plan) {
    if (!models_.swiftMel || !models_.encoder) {
        throw ASRError::notInitialized();
    }
    // From stream positions to indexes into samples_. A plan starting at 32000 while
    // samplesGlobalStart_ is 40000 gives -8000: those samples have been dropped, and the check
    // below throws.
    const std::int64_t from = plan.startSample - samplesGlobalStart_;
    const std::int64_t to = plan.endSample - samplesGlobalStart_;
    if (from < 0 || to > static_cast<std::int64_t>(samples_.size()) || to < from) {
        throw ASRError::processingFailed("Streaming window out of range (trimmed too aggressively)");
    }
    // The encoder input has a fixed size, so a short last window is filled up with zeros; `count`
    // tells the front end how much of it is real audio.
    std::vector<float> window(static_cast<std::size_t>(config_.windowSamples()), 0.0f);
    const std::int64_t count = std::min(to - from, config_.windowSamples());
    std::copy_n(samples_.begin() + from, count, window.begin());
    const auto features = models_.swiftMel->features(window, count);
    const auto outputs =
        models_.encoder->prediction(UnifiedFeatureProviders::encoder(features.mel, features.length));
    const auto encoded = outputs.multiArray("encoder");
    const auto encodedLength = outputs.multiArray("encoder_length");
    if (!encoded || !encodedLength || encodedLength->count() == 0 || encoded->shape().size() != 3) {
        throw ASRError::processingFailed("Unified encoder failed to produce output");
    }
    // The reported length can be smaller than the tensor's time axis; frames beyond it must not be
    // decoded.
    const std::int64_t valid = std::min(static_cast<std::int64_t>(encoded->shape()[2]),
                                        static_cast<std::int64_t>(encodedLength->number(0)));
    // Picks the new frames between left context and look-ahead. With 70 + 13 + 13 frames, a window
    // starting at frame 13 and 83 frames already decoded, localStart is 70 and localEnd is 96 - 13
    // = 83. Those 13 frames are decoded, and the decoded position becomes 13 + 83 = 96.
    const std::int64_t localStart = windower_.decodedFrames() - plan.startFrame;
    const std::int64_t localEnd = valid - plan.rightContextFrames;
    // Nothing new lies before the look-ahead; the decoded position stays where it is.
    if (localStart < 0 || localEnd <= localStart) {
        return;
    }
    // Frames of a window whose decoding fails are not decoded again.
    windower_.setDecodedFrames(plan.startFrame + localEnd);
    if (!models_.rnntDecoder) {
        return;
    }
    // The last argument shifts the emitted frame numbers from the window to the stream, which the
    // times below depend on. The decoder is not reset here, so its state continues from the
    // previous window.
    const auto emissions = models_.rnntDecoder->decode(*encoded, localStart, localEnd, plan.startFrame);
    if (models_.tokenizer) {
        const double secondsPerFrame =
            static_cast<double>(config_.frameSamples) / static_cast<double>(config_.sampleRate);
        for (const auto& emission : emissions) {
            const auto piece = models_.tokenizer->piece(emission.token);
            if (!piece) {
                continue;
            }
            const double start = static_cast<double>(emission.frame) * secondsPerFrame;
            TokenTiming timing{UnifiedTokenText::spaced(*piece), emission.token, start,
                               start + secondsPerFrame, emission.prob};
            // A token is first given one frame of length and is cut when the next one starts
            // earlier than its end. Two tokens on one frame leave the first with zero length; the
            // max keeps its end from falling before its start. Timings already handed out are no
            // longer in the list and stay as they were.
            if (!pendingTokenTimings_.empty() && pendingTokenTimings_.back().endTime > start) {
                pendingTokenTimings_.back().endTime = std::max(start, pendingTokenTimings_.back().startTime);
            }
            if (vocabulary_.active()) {
                vocabulary_.appendTiming(timing);
            } else {
                transcriptCache_ += timing.token;
            }
            // Moved last, as both branches above still read `timing`.
            pendingTokenTimings_.push_back(std::move(timing));
        }
    }
    // Called once per window that emitted tokens, with the whole transcript and not just the new
    // part.
    if (!emissions.empty() && partialCallback_) {
        partialCallback_(currentTranscript());
    }
}

void StreamingUnifiedAsrManager::trimSamples() {
    // Keeps one window length behind the consumed position, because later windows reach back for
    // left context. With 200000 consumed and a window of 120000, everything before 80000 goes.
    // Early in a stream the result is negative and nothing is dropped.
    const std::int64_t keepFrom = windower_.consumedSamples() - config_.windowSamples();
    if (samplesGlobalStart_ < keepFrom &&
        keepFrom - samplesGlobalStart_ <= static_cast<std::int64_t>(samples_.size())) {
        samples_.erase(samples_.begin(), samples_.begin() + (keepFrom - samplesGlobalStart_));
        samplesGlobalStart_ = keepFrom;
    }
}

void StreamingUnifiedAsrManager::rescoreSegment(bool force) {
    if (vocabulary_.rescoreSegment(force) && partialCallback_) {
        partialCallback_(currentTranscript());
    }
}

// Callers hold mutex_. Trimming applies to the returned copy only, so spaces at the edges of the
// stored text still separate it from the tokens that follow.
std::string StreamingUnifiedAsrManager::currentTranscript() const {
    return UnifiedTokenText::trimmed(vocabulary_.active() ? vocabulary_.transcript() : transcriptCache_);
}

void StreamingUnifiedAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

// For callers that already hold mutex_. The decoder comes last, so if its reset throws, the
// samples, text and timings have already been cleared. Timings not yet taken are lost.
void StreamingUnifiedAsrManager::resetLocked() {
    samples_.clear();
    samplesGlobalStart_ = 0;
    windower_.reset();
    transcriptCache_.clear();
    pendingTokenTimings_.clear();
    vocabulary_.reset();
    if (models_.rnntDecoder) {
        models_.rnntDecoder->reset();
    }
}

void StreamingUnifiedAsrManager::cleanup() {
    std::lock_guard lock(mutex_);
    try {
        resetLocked();
    } catch (const std::exception&) {
        // Cleaning up goes on regardless.
    }
    // Configuration and callback survive, so the models can be loaded again without setting them
    // anew.
    models_.clear();
    logger_.info("StreamingUnifiedAsrManager resources cleaned up");
}

void StreamingUnifiedAsrManager::setPartialTranscriptCallback(PartialTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

std::string StreamingUnifiedAsrManager::getPartialTranscript() const {
    std::lock_guard lock(mutex_);
    return currentTranscript();
}

std::vector<TokenTiming> StreamingUnifiedAsrManager::consumeTokenTimings() {
    std::lock_guard lock(mutex_);
    return std::exchange(pendingTokenTimings_, {});
}

// Draws on the same list as consumeTokenTimings(): tokens taken through one are not returned by
// the other. Words are built from the tokens pending at this moment.
std::vector<WordTiming> StreamingUnifiedAsrManager::consumeWordTimings() {
    std::lock_guard lock(mutex_);
    const auto timings = std::exchange(pendingTokenTimings_, {});
    return buildWordTimings(timings);
}

} // namespace sonqua
