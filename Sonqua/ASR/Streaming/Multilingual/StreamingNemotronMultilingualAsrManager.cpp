#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"

#include <algorithm>
#include <future>
#include <limits>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "Platform/Foundation/HostClock.h"
#include "Sonqua/ASR/ASRError.h"
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronForcedPrefixSeed.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMelCache.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualFolderLoader.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualPredictionOptions.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualRescuePass.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSharedSetLoader.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSpeechGate.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualVariantDownload.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualWarmup.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronTerminalPunctuation.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

namespace sonqua {

using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::PredictionOptions;

namespace {

// 1280 samples at 16 kHz: one encoder frame, one rescue window.
constexpr std::int64_t samplesPerEncoderFrame = 1280;

} // namespace

StreamingNemotronMultilingualAsrManager::StreamingNemotronMultilingualAsrManager(
    std::optional<platform::ModelConfiguration> configuration)
    : lastToken_(static_cast<std::int32_t>(config_.blankIdx)),
      currentPromptId_(static_cast<std::int32_t>(config_.defaultPromptId)),
      mlConfiguration_(configuration.value_or(
          MLModelConfigurationUtils::defaultConfiguration(platform::ComputeUnits::cpuAndNeuralEngine))) {}

void StreamingNemotronMultilingualAsrManager::loadFromShared(const SharedNemotronMultilingualModels& models) {
    std::lock_guard lock(mutex_);
    models.config.requireUsable();
    if (!models.encoder || !models.tokenizer) {
        throw ASRError::processingFailed("A shared multilingual model set needs an encoder and a tokenizer");
    }
    mlConfiguration_ = models.mlConfiguration;
    modelDirectory_.reset();
    adoptModelsLocked(models);
    logger_.info(fmt::format("Nemotron multilingual manager initialized from shared models ({}ms chunks).",
                             config_.chunkMs));
}

void StreamingNemotronMultilingualAsrManager::loadModels(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    const auto models = NemotronMultilingualFolderLoader::load(folder, mlConfiguration_, logger_);
    modelDirectory_ = folder;
    adoptModelsLocked(models);
    // After the options: a vocabulary may load a logits stage of its own, with options of its own.
    rebuildVocabularyBias();
    NemotronMultilingualWarmup::run(snapshotLocked(), config_, logger_);
    logger_.info(
        fmt::format("Nemotron multilingual models loaded successfully ({}ms chunks).", config_.chunkMs));
}

void StreamingNemotronMultilingualAsrManager::adoptModelsLocked(
    const SharedNemotronMultilingualModels& models) {
    config_ = models.config;
    lastToken_ = static_cast<std::int32_t>(config_.blankIdx);
    currentPromptId_ = static_cast<std::int32_t>(config_.defaultPromptId);
    // Every stage, option and state comes from this set alone: nothing of an earlier load is mixed in.
    chunkEncoder_.adopt(models.encoder, config_.melFeatures);
    tokenizer_ = models.tokenizer;
    vocabulary_.setTokenizer(tokenizer_, config_.blankIdx);
    stages_.adopt(models, config_.encoderDim);
    resetStatesLocked();
}

std::string StreamingNemotronMultilingualAsrManager::languageDirectory(std::string_view languageCode) {
    return NemotronMultilingualVariantDownload::languageDirectory(languageCode);
}

std::filesystem::path
StreamingNemotronMultilingualAsrManager::downloadVariant(std::string_view languageCode, std::int64_t chunkMs,
                                                         std::optional<std::filesystem::path> to,
                                                         const DownloadProgressHandler& progressHandler) {
    return NemotronMultilingualVariantDownload::download(languageCode, chunkMs, to, progressHandler);
}

SharedNemotronMultilingualModels StreamingNemotronMultilingualAsrManager::preloadShared(
    const std::filesystem::path& folder, std::optional<platform::ModelConfiguration> configuration) {
    return NemotronMultilingualSharedSetLoader::preload(folder, std::move(configuration));
}

SharedNemotronMultilingualModels StreamingNemotronMultilingualAsrManager::downloadAndPreloadShared(
    std::string_view languageCode, std::int64_t chunkMs, std::optional<std::filesystem::path> to,
    std::optional<platform::ModelConfiguration> configuration,
    const DownloadProgressHandler& progressHandler) {
    return NemotronMultilingualSharedSetLoader::downloadAndPreload(languageCode, chunkMs, to,
                                                                   std::move(configuration), progressHandler);
}

void StreamingNemotronMultilingualAsrManager::resetStates() {
    std::lock_guard lock(mutex_);
    resetStatesLocked();
}

void StreamingNemotronMultilingualAsrManager::resetStatesLocked() {
    resetModelStates();
    blankRescue_.reset();
}

void StreamingNemotronMultilingualAsrManager::resetModelStates() {
    chunkEncoder_.resetCarried(config_);
    const std::vector<std::int64_t> stateShape{config_.decoderLayers, 1, config_.decoderHidden};
    hState_ = EncoderCacheManager::createZeroArray(stateShape, MultiArrayDataType::float32);
    cState_ = EncoderCacheManager::createZeroArray(stateShape, MultiArrayDataType::float32);
    lastToken_ = static_cast<std::int32_t>(config_.blankIdx);
}

bool StreamingNemotronMultilingualAsrManager::isReady() const {
    return chunkEncoder_.melExtractor && chunkEncoder_.encoder && stages_.hasDecodePath();
}

void StreamingNemotronMultilingualAsrManager::appendAudio(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    audioBuffer_.append(samples);
}

void StreamingNemotronMultilingualAsrManager::appendAudio(const platform::AudioPCMBuffer& buffer) {
    const auto samples = audioConverter_.resampleBuffer(buffer);
    std::lock_guard lock(mutex_);
    audioBuffer_.append(samples);
}

std::string StreamingNemotronMultilingualAsrManager::process(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    if (!isReady()) {
        throw ASRError::notInitialized();
    }
    audioBuffer_.append(samples);
    decodeCompleteChunks();
    return {};
}

std::string StreamingNemotronMultilingualAsrManager::process(const platform::AudioPCMBuffer& buffer) {
    const auto samples = audioConverter_.resampleBuffer(buffer);
    return process(samples);
}

void StreamingNemotronMultilingualAsrManager::decodeCompleteChunks() {
    const auto chunk = static_cast<std::size_t>(config_.chunkSamples());
    if (chunk == 0) {
        return;
    }
    while (audioBuffer_.remaining() >= chunk) {
        std::optional<std::span<const float>> next;
        if (audioBuffer_.hasFollowingChunk(chunk)) {
            next = audioBuffer_.followingChunk(chunk);
        }
        decodeChunkLocked(audioBuffer_.chunk(chunk), next);
        audioBuffer_.advance(chunk);
    }
}

std::string StreamingNemotronMultilingualAsrManager::finish() {
    std::lock_guard lock(mutex_);
    return finishLocked().text;
}

StreamingNemotronMultilingualAsrManager::FinishedUtterance
StreamingNemotronMultilingualAsrManager::finishWithTokenTimings() {
    std::lock_guard lock(mutex_);
    return finishLocked();
}

StreamingNemotronMultilingualAsrManager::FinishedUtterance
StreamingNemotronMultilingualAsrManager::finishLocked() {
    if (!isReady() || !tokenizer_) {
        throw ASRError::notInitialized();
    }
    // Whole chunks first, as process() decodes them: padding only the first of several would lose the rest.
    decodeCompleteChunks();
    if (audioBuffer_.remaining() > 0) {
        const auto chunk = static_cast<std::size_t>(config_.chunkSamples());
        audioBuffer_.padToChunk(chunk);
        decodeChunkLocked(audioBuffer_.chunk(chunk), std::nullopt);
        audioBuffer_.clear();
    }
    if (blankRescueEnabled() && rescueRmsThreshold() > 0 && blankRescue_.spanOpen()) {
        closeSpanAndMaybeRescueLocked();
    }
    std::string text = transcript_.decodeText(*tokenizer_);
    lastFinishStats_ = {static_cast<std::int64_t>(transcript_.tokenIds.size()),
                        transcript_.firstDetectedLanguage, processedChunks_};
    lastFinishTokenTimings_ = transcript_.tokenTimings;
    transcript_.tokenIds.clear();
    transcript_.tokenTimings.clear();
    vocabulary_.resetMatchState();
    if (appendTerminalPunctuation_) {
        text = tidyTerminalPunctuation(text, lastFinishStats_.detectedLanguage);
    }
    return {std::move(text), lastFinishTokenTimings_};
}

StreamingNemotronMultilingualAsrManager::DecodeStats
StreamingNemotronMultilingualAsrManager::lastDecodeStats() const {
    std::lock_guard lock(mutex_);
    return lastFinishStats_;
}

std::string StreamingNemotronMultilingualAsrManager::getPartialTranscript() {
    std::lock_guard lock(mutex_);
    return tokenizer_ ? transcript_.decodeText(*tokenizer_) : std::string();
}

std::vector<TokenTiming> StreamingNemotronMultilingualAsrManager::getTokenTimings() const {
    std::lock_guard lock(mutex_);
    return transcript_.tokenTimings;
}

void StreamingNemotronMultilingualAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

void StreamingNemotronMultilingualAsrManager::resetLocked() {
    audioBuffer_.clear();
    transcript_ = {};
    lastFinishTokenTimings_.clear();
    processedChunks_ = 0;
    vocabulary_.resetMatchState();
    try {
        resetStatesLocked();
    } catch (const std::exception& error) {
        logger_.error(std::string("Failed to reset states: ") + error.what());
    }
    if (useForcedPrefix_) {
        seedForcedPrefixLogged();
    }
}

void StreamingNemotronMultilingualAsrManager::cleanup() {
    std::lock_guard lock(mutex_);
    resetLocked();
    chunkEncoder_.release();
    stages_.decoder.reset();
    stages_.joint.reset();
    tokenizer_.reset();
    hState_.reset();
    cState_.reset();
    logger_.info("StreamingNemotronMultilingualAsrManager resources cleaned up");
}

std::string
StreamingNemotronMultilingualAsrManager::tidyTerminalPunctuation(std::string_view text,
                                                                 std::optional<std::string_view> language) {
    return NemotronTerminalPunctuation::tidy(text, language);
}

void StreamingNemotronMultilingualAsrManager::setLanguage(std::optional<std::string> languageCode) {
    std::lock_guard lock(mutex_);
    // A loaded configuration's prompt ids were checked to fit 32 bits.
    currentPromptId_ = static_cast<std::int32_t>(
        config_.promptId(languageCode ? std::optional<std::string_view>(*languageCode) : std::nullopt));
    currentLanguageCode_ = std::move(languageCode);
    logger_.info(fmt::format("Prompt id set to {} for language {}", currentPromptId_,
                             currentLanguageCode_.value_or("auto")));
    if (useForcedPrefix_) {
        seedForcedPrefixLogged();
    }
}

void StreamingNemotronMultilingualAsrManager::setForcedPrefix(bool enabled) {
    std::lock_guard lock(mutex_);
    useForcedPrefix_ = enabled;
    logger_.info(std::string("Forced prefix ") + (enabled ? "enabled" : "disabled"));
    if (enabled) {
        seedForcedPrefixLogged();
    }
}

bool StreamingNemotronMultilingualAsrManager::forcedPrefixEnabled() const {
    std::lock_guard lock(mutex_);
    return useForcedPrefix_;
}

std::optional<std::string> StreamingNemotronMultilingualAsrManager::detectedLanguage() const {
    std::lock_guard lock(mutex_);
    return transcript_.firstDetectedLanguage;
}

void StreamingNemotronMultilingualAsrManager::applyForcedPrefixIfNeeded() {
    std::lock_guard lock(mutex_);
    applyForcedPrefixLocked();
}

void StreamingNemotronMultilingualAsrManager::seedForcedPrefixLogged() {
    try {
        applyForcedPrefixLocked();
    } catch (const std::exception& error) {
        logger_.error(std::string("Forced prefix seeding failed: ") + error.what());
    }
}

void StreamingNemotronMultilingualAsrManager::applyForcedPrefixLocked() {
    if (!useForcedPrefix_ || !currentLanguageCode_ || !tokenizer_ || !stages_.decoder || !hState_ ||
        !cState_) {
        return;
    }
    auto seeded = NemotronForcedPrefixSeed::seedLanguage(*stages_.decoder, *tokenizer_, *currentLanguageCode_,
                                                         hState_, cState_, logger_);
    if (!seeded) {
        return;
    }
    hState_ = std::move(seeded->states.h);
    cState_ = std::move(seeded->states.c);
    lastToken_ = seeded->tagId;
    if (!transcript_.firstDetectedLanguage) {
        transcript_.firstDetectedLanguage = currentLanguageCode_;
    }
}

std::optional<PredictionOptions>
StreamingNemotronMultilingualAsrManager::makePredictionOptions(const Model* model) {
    return NemotronMultilingualPredictionOptions::make(model);
}

const std::set<std::string>& StreamingNemotronMultilingualAsrManager::loopbackOutputNames() {
    return NemotronMultilingualPredictionOptions::loopbackOutputNames();
}

float StreamingNemotronMultilingualAsrManager::vadRmsThreshold() {
    return NemotronMultilingualSpeechGate::rmsThreshold();
}

std::int64_t StreamingNemotronMultilingualAsrManager::vadHangoverChunks() {
    return NemotronMultilingualSpeechGate::hangoverChunks();
}

NemotronMultilingualStreamingConfig StreamingNemotronMultilingualAsrManager::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

platform::ModelConfiguration StreamingNemotronMultilingualAsrManager::mlConfiguration() const {
    std::lock_guard lock(mutex_);
    return mlConfiguration_;
}

bool StreamingNemotronMultilingualAsrManager::appendTerminalPunctuation() const {
    std::lock_guard lock(mutex_);
    return appendTerminalPunctuation_;
}

void StreamingNemotronMultilingualAsrManager::setAppendTerminalPunctuation(bool append) {
    std::lock_guard lock(mutex_);
    appendTerminalPunctuation_ = append;
}

void StreamingNemotronMultilingualAsrManager::setPartialCallback(
    std::function<void(const std::string&)> callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

void StreamingNemotronMultilingualAsrManager::setPromptId(std::int64_t promptId) {
    if (promptId < std::numeric_limits<std::int32_t>::min() ||
        promptId > std::numeric_limits<std::int32_t>::max()) {
        throw ASRError::processingFailed("The prompt id " + std::to_string(promptId) +
                                         " does not fit in 32 bits");
    }
    std::lock_guard lock(mutex_);
    currentPromptId_ = static_cast<std::int32_t>(promptId);
}

std::int32_t StreamingNemotronMultilingualAsrManager::promptId() const {
    std::lock_guard lock(mutex_);
    return currentPromptId_;
}

std::uint64_t StreamingNemotronMultilingualAsrManager::prepNanos() const {
    std::lock_guard lock(mutex_);
    return encoderTiming_.preparation;
}

std::uint64_t StreamingNemotronMultilingualAsrManager::encNanos() const {
    std::lock_guard lock(mutex_);
    return encoderTiming_.encoding;
}

std::uint64_t StreamingNemotronMultilingualAsrManager::decNanos() const {
    std::lock_guard lock(mutex_);
    return decNanos_;
}

std::int64_t StreamingNemotronMultilingualAsrManager::chunkCount() const {
    std::lock_guard lock(mutex_);
    return chunkCount_;
}

std::int64_t StreamingNemotronMultilingualAsrManager::vadSkipCount() const {
    std::lock_guard lock(mutex_);
    return speechGate_.skippedChunks;
}

std::int64_t StreamingNemotronMultilingualAsrManager::specWindowsTotal() const {
    std::lock_guard lock(mutex_);
    return windowCounts_.total;
}

std::int64_t StreamingNemotronMultilingualAsrManager::specWindowsAllBlank() const {
    std::lock_guard lock(mutex_);
    return windowCounts_.allBlank;
}

std::int64_t StreamingNemotronMultilingualAsrManager::specWindowsHitNonBlank() const {
    std::lock_guard lock(mutex_);
    return windowCounts_.hitNonBlank;
}

NemotronMultilingualManagerSnapshot StreamingNemotronMultilingualAsrManager::snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshotLocked();
}

NemotronMultilingualManagerSnapshot StreamingNemotronMultilingualAsrManager::snapshotLocked() const {
    NemotronMultilingualManagerSnapshot snapshot;
    chunkEncoder_.describe(snapshot);
    stages_.describe(snapshot);
    snapshot.hState = hState_;
    snapshot.cState = cState_;
    snapshot.lastToken = lastToken_;
    snapshot.currentPromptId = currentPromptId_;
    snapshot.hasVocabularyBias = vocabulary_.active();
    snapshot.accumulatedTokenIds = transcript_.tokenIds;
    snapshot.accumulatedTokenTimings = transcript_.tokenTimings;
    snapshot.firstDetectedLanguage = transcript_.firstDetectedLanguage;
    snapshot.absoluteFrameBase = transcript_.frameBase;
    snapshot.processedChunks = processedChunks_;
    snapshot.rescueFrameCursor = blankRescue_.frameCursor;
    snapshot.rescueSpanOpen = blankRescue_.spanOpen();
    snapshot.inBlankRescue = blankRescue_.inPass;
    return snapshot;
}

void StreamingNemotronMultilingualAsrManager::setCustomVocabulary(std::vector<CustomVocabularyTerm> terms) {
    std::lock_guard lock(mutex_);
    vocabulary_.setTerms(std::move(terms));
    rebuildVocabularyBias();
}

void StreamingNemotronMultilingualAsrManager::rebuildVocabularyBias() {
    if (vocabulary_.terms().empty() || !tokenizer_) {
        vocabulary_.clearBias();
        return;
    }
    // The arg-max stage returns a token id and no logits, so a bonus has nothing to act on.
    if (stages_.onlyArgmaxChoosesTokens()) {
        // Only a recognizer that loaded its own folder can look there for the fused stage; a bound one
        // takes its stages from the shared set.
        if (modelDirectory_) {
            stages_.loadLogitsStageForVocabulary(*modelDirectory_, mlConfiguration_, logger_);
        }
        if (!stages_.decoderJoint) {
            vocabulary_.clearBias();
            logger_.error(
                "Custom vocabulary requires a logits-producing step decoder, but only the fused-argmax "
                "(decoder_joint_argmax) asset is loaded. Vocabulary biasing is DISABLED. Ship the "
                "decoder_joint_noencproj or decoder_joint asset to enable it.");
            return;
        }
    }
    vocabulary_.rebuild(*tokenizer_, config_.vocabSize,
                        !stages_.decoderJointNoEncProj && stages_.decoderJointArgmax, logger_);
}

std::int64_t StreamingNemotronMultilingualAsrManager::selectToken(const MultiArray& logits) {
    std::lock_guard lock(mutex_);
    if (logits.dataType() != MultiArrayDataType::float32 || logits.count() == 0) {
        throw ASRError::processingFailed("Logits must be a non-empty float32 array");
    }
    return vocabulary_.select(logits);
}

NemotronMultilingualFrameDecoder StreamingNemotronMultilingualAsrManager::frameDecoder() {
    return {stages_, vocabulary_, transcript_, windowCounts_, config_, tokenizer_.get()};
}

void StreamingNemotronMultilingualAsrManager::decodeChunk(
    std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples) {
    std::lock_guard lock(mutex_);
    decodeChunkLocked(chunk, nextChunkSamples);
}

void StreamingNemotronMultilingualAsrManager::decodeChunkLocked(
    std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples) {
    if (!blankRescueEnabled() || !(rescueRmsThreshold() > 0) || blankRescue_.inPass) {
        processChunk(chunk, nextChunkSamples);
        return;
    }
    const std::int64_t startFrame = blankRescue_.frameCursor;
    processChunk(chunk, nextChunkSamples);
    blankRescue_.frameCursor += static_cast<std::int64_t>(chunk.size()) / samplesPerEncoderFrame;
    updateRescueSpansLocked(chunk, startFrame);
}

void StreamingNemotronMultilingualAsrManager::processChunk(
    std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples) {
    if (!chunkEncoder_.ready() || !hState_ || !cState_ || !tokenizer_) {
        throw ASRError::notInitialized();
    }
    chunkCount_ += 1;
    if (speechGate_.skips(chunk)) {
        transcript_.frameBase += static_cast<std::int64_t>(chunk.size()) / samplesPerEncoderFrame;
        return;
    }

    // What the chunk consumes of the prepared encoding comes back if it fails, so that it can run again.
    const NemotronMultilingualChunkEncoder::Carried before = chunkEncoder_.carried;
    NemotronMultilingualChunkEncoder::Encoding encoding;
    try {
        encoding = chunkEncoder_.encode(chunk, config_, currentPromptId_, encoderTiming_);
        requireReadableEncoding(encoding.encoded.get(), encoding.encoderProj.get());
    } catch (...) {
        chunkEncoder_.carried = before;
        throw;
    }

    std::future<std::optional<NemotronMultilingualChunkEncoder::Encoding>> nextEncoding;
    if (nextChunkSamples && !(NemotronMultilingualSpeechGate::enabled() &&
                              NemotronMultilingualSpeechGate::isQuiet(*nextChunkSamples))) {
        nextEncoding = chunkEncoder_.startNext(*nextChunkSamples, encoding, config_, currentPromptId_);
    }

    const std::uint64_t decodingStart = platform::HostClock::absoluteNanoseconds();
    const auto mark = transcript_.mark();
    NemotronMultilingualDecoderCursor cursor{lastToken_, hState_, cState_, {}};
    try {
        frameDecoder().decodeFrames(*encoding.encoded, encoding.encoderProj.get(), cursor);
    } catch (...) {
        // The next chunk's encoding is waited for and dropped: a retry of this chunk starts afresh.
        if (nextEncoding.valid()) {
            nextEncoding.wait();
        }
        transcript_.cutBack(mark);
        chunkEncoder_.carried = before;
        throw;
    }
    chunkEncoder_.commit(encoding);
    commitDecoding(cursor, decodingStart);

    if (nextEncoding.valid()) {
        std::optional<NemotronMultilingualChunkEncoder::Encoding> next;
        try {
            next = nextEncoding.get();
        } catch (...) {
            // This chunk is decoded and reported; the next is simply encoded when it comes.
            logger_.warning("Next-chunk prefetch failed: " +
                            platform::errorDescription(std::current_exception()));
        }
        if (next) {
            chunkEncoder_.adoptPrepared(*next);
        }
    }
    transcript_.frameBase += static_cast<std::int64_t>(encoding.encoded->shape()[2]);
    processedChunks_ += 1;
}

void StreamingNemotronMultilingualAsrManager::decodeEncodedChunk(
    const std::shared_ptr<MultiArray>& encoded, const std::shared_ptr<MultiArray>& encoderProj) {
    std::lock_guard lock(mutex_);
    decodeEncodedChunkLocked(encoded, encoderProj);
}

void StreamingNemotronMultilingualAsrManager::decodeEncodedChunkLocked(
    const std::shared_ptr<MultiArray>& encoded, const std::shared_ptr<MultiArray>& encoderProj) {
    if (!hState_ || !cState_ || !tokenizer_) {
        throw ASRError::notInitialized();
    }
    requireReadableEncoding(encoded.get(), encoderProj.get());
    const auto mark = transcript_.mark();
    NemotronMultilingualDecoderCursor cursor{lastToken_, hState_, cState_, {}};
    const std::uint64_t start = platform::HostClock::absoluteNanoseconds();
    try {
        frameDecoder().decodeFrames(*encoded, encoderProj.get(), cursor);
    } catch (...) {
        transcript_.cutBack(mark);
        throw;
    }
    commitDecoding(cursor, start);
    transcript_.frameBase += static_cast<std::int64_t>(encoded->shape()[2]);
    processedChunks_ += 1;
}

void StreamingNemotronMultilingualAsrManager::requireReadableEncoding(const MultiArray* encoded,
                                                                      const MultiArray* encoderProj) const {
    // Model outputs are read through their own strides, so their shapes are checked first.
    if (!encoded || !Rank3FloatReader::canRead(*encoded) ||
        (stages_.encoderStepBuf && encoded->shape()[1] != stages_.encoderStepBuf->count())) {
        throw ASRError::processingFailed(NemotronMultilingualDecoderMessages::encoderFailed);
    }
    const std::size_t frames = encoded->shape()[2];
    if (encoderProj && (!Rank3FloatReader::canRead(*encoderProj) || encoderProj->shape()[1] < frames ||
                        encoderProj->shape()[2] != NemotronMultilingualStepStages::projectionWidth)) {
        throw ASRError::processingFailed(NemotronMultilingualDecoderMessages::encoderFailed);
    }
}

void StreamingNemotronMultilingualAsrManager::commitDecoding(const NemotronMultilingualDecoderCursor& cursor,
                                                             std::uint64_t decodingStart) {
    decNanos_ += platform::HostClock::absoluteNanoseconds() - decodingStart;
    lastToken_ = cursor.token;
    hState_ = cursor.h;
    cState_ = cursor.c;
    if (!cursor.chunkTokens.empty() && partialCallback_) {
        partialCallback_(tokenizer_->decode(transcript_.tokenIds).text);
    }
}

// Blank rescue: loud spans of audio that decoded to no words are decoded a second time from a fresh
// model state, and the words that pass finds are spliced into the transcript at the span's place.

// What a second pass changes and gives back.
struct StreamingNemotronMultilingualAsrManager::RescueSavedState {
    NemotronMultilingualChunkEncoder::Carried carried;
    std::shared_ptr<MultiArray> hState;
    std::shared_ptr<MultiArray> cState;
    std::int32_t lastToken = 0;
    std::int64_t frameBase = 0;
    std::int64_t chunkCount = 0;
    std::int64_t processedChunks = 0;
    std::int64_t consecutiveQuietChunks = 0;
    std::function<void(const std::string&)> partialCallback;
};

bool StreamingNemotronMultilingualAsrManager::containsLexicalContent(std::string_view text) {
    return NemotronBlankRescue::containsLexicalContent(text);
}

bool StreamingNemotronMultilingualAsrManager::blankRescueEnabled() {
    static const bool enabled = NemotronMultilingualSwitches::blankRescueEnabled(
        platform::Environment::get("SONQUA_DISABLE_BLANK_RESCUE"));
    return enabled;
}

float StreamingNemotronMultilingualAsrManager::rescueRmsThreshold() {
    static const float threshold = NemotronMultilingualSwitches::rescueRmsThreshold(
        platform::Environment::get("SONQUA_RESCUE_RMS_THRESHOLD"));
    return threshold;
}

std::int64_t StreamingNemotronMultilingualAsrManager::detectedBlankSpanCount() const {
    std::lock_guard lock(mutex_);
    return blankRescue_.detectedSpanCount();
}

std::int64_t StreamingNemotronMultilingualAsrManager::blankRescueCount() const {
    std::lock_guard lock(mutex_);
    return blankRescue_.rescueCount();
}

void StreamingNemotronMultilingualAsrManager::updateRescueSpans(std::span<const float> chunk,
                                                                std::int64_t chunkStartFrame) {
    std::lock_guard lock(mutex_);
    updateRescueSpansLocked(chunk, chunkStartFrame);
}

void StreamingNemotronMultilingualAsrManager::closeSpanAndMaybeRescue() {
    std::lock_guard lock(mutex_);
    closeSpanAndMaybeRescueLocked();
}

void StreamingNemotronMultilingualAsrManager::updateRescueSpansLocked(std::span<const float> chunk,
                                                                      std::int64_t chunkStartFrame) {
    blankRescue_.track(chunk, chunkStartFrame, rescueRmsThreshold(),
                       [this] { closeSpanAndMaybeRescueLocked(); });
}

void StreamingNemotronMultilingualAsrManager::closeSpanAndMaybeRescueLocked() {
    if (auto span = blankRescue_.close(transcript_.tokenTimings)) {
        rescueDecode(*span);
    }
}

StreamingNemotronMultilingualAsrManager::RescueSavedState
StreamingNemotronMultilingualAsrManager::saveForRescue() const {
    return {chunkEncoder_.carried, hState_,     cState_,          lastToken_,
            transcript_.frameBase, chunkCount_, processedChunks_, speechGate_.consecutiveQuietChunks,
            partialCallback_};
}

void StreamingNemotronMultilingualAsrManager::restoreAfterRescue(const RescueSavedState& saved) {
    chunkEncoder_.carried = saved.carried;
    hState_ = saved.hState;
    cState_ = saved.cState;
    lastToken_ = saved.lastToken;
    transcript_.frameBase = saved.frameBase;
    chunkCount_ = saved.chunkCount;
    processedChunks_ = saved.processedChunks;
    speechGate_.consecutiveQuietChunks = saved.consecutiveQuietChunks;
    partialCallback_ = saved.partialCallback;
    blankRescue_.inPass = false;
}

void StreamingNemotronMultilingualAsrManager::rescueDecode(const NemotronBlankRescue::Span& span) {
    const std::int64_t chunk = config_.chunkSamples();
    if (!chunkEncoder_.encoder || chunk < 1 || !tokenizer_) {
        return;
    }
    const RescueSavedState saved = saveForRescue();
    const auto mark = transcript_.mark();
    partialCallback_ = nullptr;
    blankRescue_.inPass = true;
    NemotronMultilingualRescuePass::Found found;
    try {
        resetModelStates();
        // The pass starts from a fresh state as the stream did: with the forced language tag when one is set.
        applyForcedPrefixLocked();
        transcript_.frameBase = std::max<std::int64_t>(span.startFrame, 0);
        const auto chunkSize = static_cast<std::size_t>(chunk);
        const std::vector<float> audio = NemotronMultilingualRescuePass::paddedAudio(span, chunkSize);
        for (std::size_t offset = 0; offset < audio.size(); offset += chunkSize) {
            processChunk(std::span<const float>(audio).subspan(offset, chunkSize), std::nullopt);
        }
        found = NemotronMultilingualRescuePass::takeFound(transcript_, mark, span.endFrame,
                                                          config_.langTagTokenIds);
    } catch (...) {
        transcript_.tokenIds.resize(std::min(transcript_.tokenIds.size(), mark.tokenIds));
        transcript_.tokenTimings.resize(std::min(transcript_.tokenTimings.size(), mark.tokenTimings));
        restoreAfterRescue(saved);
        throw;
    }
    restoreAfterRescue(saved);
    if (NemotronMultilingualRescuePass::splice(blankRescue_, transcript_, found, span, *tokenizer_,
                                               config_.langTagTokenIds, logger_) &&
        partialCallback_) {
        partialCallback_(tokenizer_->decode(transcript_.tokenIds).text);
    }
}

std::shared_ptr<MultiArray> StreamingNemotronMultilingualAsrManager::prependMelCachePure(
    const MultiArray* melCache, const MultiArray& chunkMel, std::int64_t totalMelFrames,
    std::int64_t melFeatures, std::int64_t preEncodeCache) {
    return NemotronMelCache::prepend(melCache, chunkMel, totalMelFrames, melFeatures, preEncodeCache);
}

std::shared_ptr<MultiArray> StreamingNemotronMultilingualAsrManager::extractMelCachePure(
    const MultiArray& chunkMel, std::int64_t melFeatures, std::int64_t preEncodeCache) {
    return NemotronMelCache::extract(chunkMel, melFeatures, preEncodeCache);
}

} // namespace sonqua
