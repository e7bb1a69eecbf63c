/*
 * Transcribes a finished clip in overlapping 15 s windows. Each window is encoded and decoded on
 * its own, the token lists are merged at the seams, and text and timings are made from the merged
 * list, with vocabulary rescoring at the end if a session is set. The streaming calls are a thin
 * layer over this: appendAudio() collects samples and finish() transcribes them all at once.
 * Public methods take mutex_, and the helpers they share expect it to be held.
 */
#include "Sonqua/ASR/Streaming/Unified/UnifiedAsrManager.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/Streaming/StreamingAsrUtils.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedFeatureProviders.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedTokenText.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"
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

namespace {

// Ids that the vocabulary lacks are skipped. Pieces are joined first, then spaced and trimmed as
// one string.
std::string textOf(const std::vector<DecodedToken>& tokens, const Vocabulary& vocabulary) {
    std::string text;
    for (const auto& token : tokens) {
        if (const auto piece = vocabulary.find(token.token); piece != vocabulary.end()) {
            text += piece->second;
        }
    }
    return UnifiedTokenText::trimmed(UnifiedTokenText::spaced(text));
}

} // namespace

UnifiedAsrManager::UnifiedAsrManager(std::optional<platform::ModelConfiguration> configuration,
                                     UnifiedConfig config, UnifiedEncoderPrecision encoderPrecision)
    : config_(config), encoderPrecision_(encoderPrecision), layout_(config),
      configuration_(configuration.value_or(
          MLModelConfigurationUtils::defaultConfiguration(platform::ComputeUnits::cpuAndNeuralEngine))) {}

std::string UnifiedAsrManager::displayName() const {
    return "Parakeet Unified 0.6B (offline 15s batch)";
}

platform::ModelConfiguration UnifiedAsrManager::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

void UnifiedAsrManager::loadModelsFrom(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    logger_.info("Loading Parakeet Unified offline CoreML models from " + folder.string() + "...");
    // The mel front end covers the zero-padded 15 s window each encoder run takes.
    models_.load(folder, std::string(ModelNames::ParakeetUnified::offlineEncoderFile(encoderPrecision_)),
                 config_, encoderPrecision_, configuration_, 15 * config_.sampleRate, logger_);
    logger_.info("Parakeet Unified offline models loaded (15 s window, 2 s overlap).");
}

void UnifiedAsrManager::loadModels(const std::optional<fs::path>& baseFolder,
                                   const std::optional<platform::ModelConfiguration>& configuration,
                                   const DownloadProgressHandler& progressHandler) {
    // Unlocked again before the download, because loadModelsFrom() takes the same mutex from
    // inside the lambda.
    if (configuration) {
        std::lock_guard lock(mutex_);
        configuration_ = *configuration;
    }
    const fs::path base = baseFolder.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    const Repo repo = Repo::parakeetUnified;
    const auto variant = UnifiedModelSet::downloadVariant(true, encoderPrecision_);
    ModelHub::loadWithRecovery(repo, base,
                               UnifiedModelSet::requiredFiles(std::string(
                                   ModelNames::ParakeetUnified::offlineEncoderFile(encoderPrecision_))),
                               variant ? std::optional<std::string_view>(*variant) : std::nullopt,
                               DownloadConfig::defaultConfig(), progressHandler,
                               [&] { loadModelsFrom(base / repo.folderName()); });
}

void UnifiedAsrManager::loadModels() {
    loadModels(std::nullopt);
}

void UnifiedAsrManager::configureVocabularyBoosting(const CustomVocabularyContext& vocabulary,
                                                    const CtcModels& ctcModels,
                                                    const std::optional<VocabularyRescorerConfig>& config) {
    // Made outside the lock; if this throws, an earlier session stays in use.
    auto session = std::make_shared<const VocabularyBoostingSession>(
        vocabulary, ctcModels, config.value_or(VocabularyBoostingSession::itnDefaultConfig()));
    std::lock_guard lock(mutex_);
    vocabularyBoosting_ = std::move(session);
    logger_.info(fmt::format("Vocabulary boosting configured with {} terms", vocabulary.terms.size()));
}

std::string UnifiedAsrManager::transcribe(const std::vector<float>& samples) {
    std::lock_guard lock(mutex_);
    return transcribeLocked(samples);
}

// The inner block releases the lock before the other overload takes it again. Another call may run
// in between, but the converted samples are local and unaffected by it.
std::string UnifiedAsrManager::transcribe(const platform::AudioPCMBuffer& buffer) {
    std::vector<float> samples;
    {
        std::lock_guard lock(mutex_);
        StreamingAsrUtils::appendAudio(buffer, audioConverter_, samples);
    }
    return transcribe(samples);
}

// Requires mutex_ to be held, which lets finish() transcribe and update its buffer under a single
// lock.
std::string UnifiedAsrManager::transcribeLocked(const std::vector<float>& samples) {
    if (!models_.tokenizer) {
        throw ASRError::notInitialized();
    }
    const auto tokenizer = models_.tokenizer;
    const auto merged = decodedTokens(samples, tokenizer->vocabulary());
    const std::string text = textOf(merged, tokenizer->vocabulary());
    // Leaves early because timings are needed here only as input for rescoring.
    if (!vocabularyBoosting_) {
        return text;
    }
    return rescoreIfConfigured(text, clipTimings(merged, tokenizer->vocabulary(), samples.size()), samples);
}

UnifiedAsrManager::TranscriptionWithTimings
UnifiedAsrManager::transcribeWithTimings(const std::vector<float>& samples) {
    std::lock_guard lock(mutex_);
    if (!models_.tokenizer) {
        throw ASRError::notInitialized();
    }
    const auto tokenizer = models_.tokenizer;
    const auto merged = decodedTokens(samples, tokenizer->vocabulary());
    auto timings = clipTimings(merged, tokenizer->vocabulary(), samples.size());
    // Rescoring changes the text alone. The timings returned still list the tokens as recognized,
    // so the two can differ in wording when a vocabulary session is active.
    auto text = rescoreIfConfigured(textOf(merged, tokenizer->vocabulary()), timings, samples);
    return {std::move(text), std::move(timings)};
}

// Works in seconds: a clip of 40000 samples at 16 kHz lasts 2.5 s, and the last token is cut
// there.
std::vector<TokenTiming> UnifiedAsrManager::clipTimings(const std::vector<DecodedToken>& tokens,
                                                        const Vocabulary& vocabulary,
                                                        std::size_t sampleCount) const {
    const double sampleRate = static_cast<double>(config_.sampleRate);
    return tokenTimings(tokens, static_cast<double>(config_.frameSamples) / sampleRate, vocabulary,
                        static_cast<double>(sampleCount) / sampleRate);
}

std::string UnifiedAsrManager::rescoreIfConfigured(const std::string& text,
                                                   const std::vector<TokenTiming>& timings,
                                                   const std::vector<float>& samples) const {
    if (!vocabularyBoosting_) {
        return text;
    }
    const auto output = vocabularyBoosting_->rescore(text, timings, samples);
    // When the rescorer returns no output, the recognized text stands.
    return output ? output->text : text;
}

// Runs the windows in order and folds each result into `merged`. Both id tables are built once per
// clip, as they depend only on the vocabulary and serve every merge.
std::vector<DecodedToken> UnifiedAsrManager::decodedTokens(const std::vector<float>& samples,
                                                           const Vocabulary& vocabulary) {
    const auto total = static_cast<std::int64_t>(samples.size());
    // Used only for its seam handling, with the 2 s overlap; where windows start is decided by
    // layout_.
    const ChunkProcessor seams(std::make_shared<ArrayAudioSampleSource>(samples), 2.0, 1280, 0);
    const auto spliceSafe = ChunkProcessor::spliceSafeTokenIds(vocabulary);
    const auto caseVariants = ChunkProcessor::caseVariantCanonicalIds(vocabulary);
    std::optional<std::vector<DecodedToken>> merged;
    for (const std::int64_t start : layout_.chunkStarts(total)) {
        // The last window ends with the clip: a start of 208000 and a window of 240000 in a clip
        // of 400000 samples gives 400000, not 448000.
        const std::int64_t end = std::min(total, start + layout_.windowSamples());
        auto tokens = transcribeWindow(samples, start, end);
        // The optional separates "no window yet" from a window that yielded no tokens. The first
        // list is taken as it is; later ones are merged with what came before.
        merged = merged ? seams.mergeChunks(*merged, tokens, spliceSafe, caseVariants) : std::move(tokens);
    }
    if (!merged) {
        return {};
    }
    // tokenTimings() compares each token with the one before it and so needs ascending frames. The
    // sort is stable to keep tokens of one frame in the order they were decoded, which their text
    // depends on.
    std::stable_sort(merged->begin(), merged->end(),
                     [](const DecodedToken& a, const DecodedToken& b) { return a.timestamp < b.timestamp; });
    return seams.collapseSeamWordDuplicates(*merged, vocabulary);
}

std::vector<DecodedToken> UnifiedAsrManager::transcribeWindow(const std::vector<float>& samples,
                                                              std::int64_t chunkStart,
                                                              std::int64_t chunkEnd) {
    if (!models_.swiftMel || !models_.encoder || !models_.rnntDecoder) {
        throw ASRError::notInitialized();
    }
    // Same length as the front end was given at load time, 240000 samples at 16 kHz; the two
    // expressions must stay equal. A shorter window is followed by zeros, with `count` marking
    // where the audio ends.
    std::vector<float> window(static_cast<std::size_t>(15 * config_.sampleRate), 0.0f);
    const std::int64_t count = std::min<std::int64_t>(chunkEnd - chunkStart, window.size());
    std::copy_n(samples.begin() + chunkStart, count, window.begin());
    const auto features = models_.swiftMel->features(window, count);
    const auto outputs =
        models_.encoder->prediction(UnifiedFeatureProviders::encoder(features.mel, features.length));
    const auto encoded = outputs.multiArray("encoder");
    const auto encodedLength = outputs.multiArray("encoder_length");
    if (!encoded || !encodedLength || encodedLength->count() == 0 || encoded->shape().size() != 3) {
        throw ASRError::processingFailed("Unified encoder failed to produce output");
    }
    // Each window starts from a fresh state. The overlap is decoded a second time, so state left
    // from the previous window would already include that audio.
    models_.rnntDecoder->reset();
    // Bounds the reported length by the tensor: 200 reported for 188 frames gives 188, and a
    // negative number gives 0, so nothing is decoded.
    const std::int64_t valid = std::clamp<std::int64_t>(static_cast<std::int64_t>(encodedLength->number(0)),
                                                        0, static_cast<std::int64_t>(encoded->shape()[2]));
    std::vector<DecodedToken> tokens;
    // The offset puts every window on the clip's frame count, so tokens from two windows can be
    // compared at a seam. A start of 192000 samples with 1280 per frame adds 150; the division
    // rounds down.
    for (const auto& emission :
         models_.rnntDecoder->decode(*encoded, 0, valid, chunkStart / config_.frameSamples)) {
        tokens.push_back({emission.token, emission.frame, emission.prob, 0});
    }
    return tokens;
}

// Expects tokens sorted by timestamp. Each gets one frame of length, then may be shortened by its
// successor; ids without a piece produce no entry.
std::vector<TokenTiming> UnifiedAsrManager::tokenTimings(const std::vector<DecodedToken>& tokens,
                                                         double secondsPerFrame, const Vocabulary& vocabulary,
                                                         std::optional<double> clipDuration) {
    std::vector<TokenTiming> timings;
    for (const auto& token : tokens) {
        const auto piece = vocabulary.find(token.token);
        if (piece == vocabulary.end()) {
            continue;
        }
        const double start = static_cast<double>(token.timestamp) * secondsPerFrame;
        // Two tokens on one frame leave the first with zero length, not a negative one.
        if (!timings.empty() && timings.back().endTime > start) {
            timings.back().endTime = std::max(start, timings.back().startTime);
        }
        timings.push_back({UnifiedTokenText::spaced(piece->second), token.token, start,
                           start + secondsPerFrame, token.confidence});
    }
    // Only the last entry needs this, as the earlier ones were cut at their successors' starts. At
    // 80 ms a frame, a token on frame 31 runs from 2.48 to 2.56 s and ends at 2.5 in a clip of
    // that length. A token that starts past the end keeps its start and gets zero length.
    if (clipDuration && !timings.empty() && timings.back().endTime > *clipDuration) {
        timings.back().endTime = std::max(*clipDuration, timings.back().startTime);
    }
    return timings;
}

void UnifiedAsrManager::appendAudio(const platform::AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, bufferedSamples_);
}

// Accepts calls even before loading; a missing model shows up in finish(), which throws
// notInitialized.
void UnifiedAsrManager::processBufferedAudio() {}

std::string UnifiedAsrManager::finish() {
    std::lock_guard lock(mutex_);
    // Comes before any change of state: if it throws, the collected audio and the previous
    // transcript remain, and finish() can be called again.
    auto text = transcribeLocked(bufferedSamples_);
    // The next appendAudio() therefore starts a new clip without a reset().
    bufferedSamples_.clear();
    lastTranscript_ = text;
    if (partialCallback_) {
        // Runs with mutex_ held, so the callback must not call back into this manager.
        partialCallback_(text);
    }
    return text;
}

void UnifiedAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

// Callers hold mutex_. The vocabulary session is not touched, here or in cleanup(), and applies to
// later clips too.
void UnifiedAsrManager::resetLocked() {
    bufferedSamples_.clear();
    lastTranscript_.clear();
    if (models_.rnntDecoder) {
        models_.rnntDecoder->reset();
    }
}

void UnifiedAsrManager::cleanup() {
    std::lock_guard lock(mutex_);
    try {
        resetLocked();
    } catch (const std::exception&) {
        // Cleaning up goes on regardless.
    }
    models_.clear();
    logger_.info("UnifiedAsrManager resources cleaned up");
}

void UnifiedAsrManager::setPartialTranscriptCallback(PartialTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

// Empty until the first finish(). The transcribe calls return their text without storing it here.
std::string UnifiedAsrManager::getPartialTranscript() const {
    std::lock_guard lock(mutex_);
    return lastTranscript_;
}

} // namespace sonqua
