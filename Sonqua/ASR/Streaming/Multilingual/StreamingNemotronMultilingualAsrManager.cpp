#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/ML/MultiArrayError.h"
#include "Sonqua/ASR/ASRError.h"
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronForcedPrefixSeed.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualFolderLoader.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSharedSetLoader.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualVariantDownload.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualWarmup.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronTerminalPunctuation.h"

namespace sonqua {

using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::PredictionOptions;

namespace {

platform::ModelConfiguration defaultConfiguration() {
    platform::ModelConfiguration configuration;
    configuration.computeUnits = platform::ComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

std::shared_ptr<MultiArray> arrayOrNone(std::vector<std::size_t> shape, MultiArrayDataType type) {
    try {
        return MultiArray::make(std::move(shape), type);
    } catch (const platform::MultiArrayError&) {
        return nullptr;
    }
}

} // namespace

StreamingNemotronMultilingualAsrManager::StreamingNemotronMultilingualAsrManager(
    std::optional<platform::ModelConfiguration> configuration)
    : lastToken_(static_cast<std::int32_t>(config_.blankIdx)),
      currentPromptId_(static_cast<std::int32_t>(config_.defaultPromptId)),
      mlConfiguration_(configuration.value_or(defaultConfiguration())) {}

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
    const auto bands = static_cast<int>(config_.melFeatures);
    melExtractor_ = std::make_shared<NemotronMelExtractor>(bands);
    prefetchMelExtractor_ = std::make_shared<NemotronMelExtractor>(bands);
    // Every stage, option and state comes from this set alone: nothing of an earlier load is mixed in.
    encoder_ = models.encoder;
    decoder_ = models.decoder;
    joint_ = models.joint;
    decoderJoint_ = models.decoderJoint;
    decoderJointArgmax_ = models.decoderJointArgmax;
    decoderJointNoEncProj_ = models.decoderJointNoEncProj;
    jointNoEncProjBatched_ = models.jointNoEncProjBatched;
    tokenizer_ = models.tokenizer;
    jointNoEncProjBatchedK_ = 8;
    if (jointNoEncProjBatched_) {
        jointNoEncProjBatchedK_ = NemotronMultilingualFolderLoader::batchWidth(*jointNoEncProjBatched_)
                                      .value_or(jointNoEncProjBatchedK_);
    }
    encoderState_.reset();
    resetStatesLocked();
    encoderPredictionOptions_ = makePredictionOptions(encoder_.get());
    decoderPredictionOptions_ = makePredictionOptions(decoder_.get());
    jointPredictionOptions_ = makePredictionOptions(joint_.get());
    decoderJointPredictionOptions_ = makePredictionOptions(decoderJoint_.get());
    decoderJointArgmaxPredictionOptions_ = makePredictionOptions(decoderJointArgmax_.get());
    decoderJointNoEncProjPredictionOptions_ = makePredictionOptions(decoderJointNoEncProj_.get());
    jointNoEncProjBatchedPredictionOptions_ = makePredictionOptions(jointNoEncProjBatched_.get());
    encoderStepBuf_ =
        arrayOrNone({1, static_cast<std::size_t>(config_.encoderDim), 1}, MultiArrayDataType::float32);
    encoderProjStepBuf_ = arrayOrNone({1, 1, projectionWidth}, MultiArrayDataType::float32);
    if (auto buffer = arrayOrNone({1, 1}, MultiArrayDataType::int32)) {
        tokenInputBuf_ = std::move(buffer);
    }
    if (auto buffer = arrayOrNone({1}, MultiArrayDataType::int32)) {
        buffer->setNumber(0, 1);
        tokenLenBuf_ = std::move(buffer);
    }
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
    const auto caches =
        EncoderCacheManager::createInitialCaches({config_.cacheChannelShape, config_.cacheTimeShape, {1}});
    cacheChannel_ = caches.channel;
    cacheTime_ = caches.time;
    cacheLen_ = caches.len;
    if (encoder_ && !encoder_->modelDescription().stateDescriptionsByName.empty()) {
        encoderState_ = encoder_->makeState();
    }
    cacheLen_->setNumber(0, 1);
    melCache_.reset();
    prefetchedMel_.reset();
    prefetchedEncoded_.reset();
    prefetchedEncoderProj_.reset();
    prefetchedCacheChannel_.reset();
    prefetchedCacheTime_.reset();
    prefetchedCacheLen_.reset();
    const std::vector<std::int64_t> stateShape{config_.decoderLayers, 1, config_.decoderHidden};
    hState_ = EncoderCacheManager::createZeroArray(stateShape, MultiArrayDataType::float32);
    cState_ = EncoderCacheManager::createZeroArray(stateShape, MultiArrayDataType::float32);
    lastToken_ = static_cast<std::int32_t>(config_.blankIdx);
}

bool StreamingNemotronMultilingualAsrManager::isReady() const {
    const bool fused = decoderJoint_ || decoderJointNoEncProj_ || decoderJointArgmax_;
    return melExtractor_ && encoder_ && (fused || (decoder_ && joint_));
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
    const auto decoded = tokenizer_->decode(accumulatedTokenIds_);
    if (!firstDetectedLanguage_) {
        firstDetectedLanguage_ = decoded.detectedLanguage;
    }
    lastFinishStats_ = {static_cast<std::int64_t>(accumulatedTokenIds_.size()), firstDetectedLanguage_,
                        processedChunks_};
    lastFinishTokenTimings_ = accumulatedTokenTimings_;
    accumulatedTokenIds_.clear();
    accumulatedTokenTimings_.clear();
    if (vocabularyBias_) {
        vocabularyBias_->resetMatchState();
    }
    std::string text = decoded.text;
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
    return partialTranscriptLocked();
}

std::string StreamingNemotronMultilingualAsrManager::partialTranscriptLocked() {
    if (!tokenizer_) {
        return {};
    }
    auto decoded = tokenizer_->decode(accumulatedTokenIds_);
    if (!firstDetectedLanguage_) {
        firstDetectedLanguage_ = decoded.detectedLanguage;
    }
    return std::move(decoded.text);
}

std::vector<TokenTiming> StreamingNemotronMultilingualAsrManager::getTokenTimings() const {
    std::lock_guard lock(mutex_);
    return accumulatedTokenTimings_;
}

void StreamingNemotronMultilingualAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

void StreamingNemotronMultilingualAsrManager::resetLocked() {
    audioBuffer_.clear();
    accumulatedTokenIds_.clear();
    accumulatedTokenTimings_.clear();
    lastFinishTokenTimings_.clear();
    processedChunks_ = 0;
    absoluteFrameBase_ = 0;
    firstDetectedLanguage_.reset();
    if (vocabularyBias_) {
        vocabularyBias_->resetMatchState();
    }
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
    melExtractor_.reset();
    prefetchMelExtractor_.reset();
    encoder_.reset();
    decoder_.reset();
    joint_.reset();
    tokenizer_.reset();
    cacheChannel_.reset();
    cacheTime_.reset();
    cacheLen_.reset();
    melCache_.reset();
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
    return firstDetectedLanguage_;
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
    if (!useForcedPrefix_ || !currentLanguageCode_ || !tokenizer_ || !decoder_ || !hState_ || !cState_) {
        return;
    }
    const std::string& code = *currentLanguageCode_;
    const auto tagId = tokenizer_->langTagTokenId(code);
    if (!tagId || *tagId < std::numeric_limits<std::int32_t>::min() ||
        *tagId > std::numeric_limits<std::int32_t>::max()) {
        logger_.info("Forced prefix: no lang-tag token for " + code + "; skipping seed");
        return;
    }
    const auto tag = static_cast<std::int32_t>(*tagId);
    auto seeded = NemotronForcedPrefixSeed::run(*decoder_, tag, hState_, cState_);
    if (!seeded) {
        logger_.warning("Forced prefix: decoder did not return h_out/c_out; skipping");
        return;
    }
    hState_ = std::move(seeded->h);
    cState_ = std::move(seeded->c);
    lastToken_ = tag;
    if (!firstDetectedLanguage_) {
        firstDetectedLanguage_ = code;
    }
    logger_.info(fmt::format("Forced prefix: seeded decoder with lang-tag token id {} for {}", tag, code));
}

std::optional<PredictionOptions>
StreamingNemotronMultilingualAsrManager::makePredictionOptions(const Model* model) {
    if (!model) {
        return std::nullopt;
    }
    PredictionOptions options;
    for (const auto& [name, description] : model->modelDescription().outputDescriptionsByName) {
        if (loopbackOutputNames().contains(name) || !description.multiArrayConstraint) {
            continue;
        }
        const auto& shape = description.multiArrayConstraint->shape;
        // An empty shape or a size of 0 is not fixed.
        if (shape.empty() || std::find(shape.begin(), shape.end(), 0) != shape.end()) {
            continue;
        }
        if (auto backing = arrayOrNone(shape, description.multiArrayConstraint->dataType)) {
            options.outputBackings.emplace(name, std::move(backing));
        }
    }
    if (options.outputBackings.empty()) {
        return std::nullopt;
    }
    return options;
}

const std::set<std::string>& StreamingNemotronMultilingualAsrManager::loopbackOutputNames() {
    static const std::set<std::string> names{"h_out",          "c_out",         "cache_channel_out",
                                             "cache_time_out", "cache_len_out", "mel_cache_out"};
    return names;
}

float StreamingNemotronMultilingualAsrManager::vadRmsThreshold() {
    static const float threshold =
        NemotronMultilingualSwitches::vadRmsThreshold(platform::Environment::get("SONQUA_VAD_RMS_THRESHOLD"));
    return threshold;
}

std::int64_t StreamingNemotronMultilingualAsrManager::vadHangoverChunks() {
    static const std::int64_t chunks = NemotronMultilingualSwitches::vadHangoverChunks(
        platform::Environment::get("SONQUA_VAD_HANGOVER_CHUNKS"));
    return chunks;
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
    return prepNanos_;
}

std::uint64_t StreamingNemotronMultilingualAsrManager::encNanos() const {
    std::lock_guard lock(mutex_);
    return encNanos_;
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
    return vadSkipCount_;
}

std::int64_t StreamingNemotronMultilingualAsrManager::specWindowsTotal() const {
    std::lock_guard lock(mutex_);
    return specWindowsTotal_;
}

std::int64_t StreamingNemotronMultilingualAsrManager::specWindowsAllBlank() const {
    std::lock_guard lock(mutex_);
    return specWindowsAllBlank_;
}

std::int64_t StreamingNemotronMultilingualAsrManager::specWindowsHitNonBlank() const {
    std::lock_guard lock(mutex_);
    return specWindowsHitNonBlank_;
}

NemotronMultilingualManagerSnapshot StreamingNemotronMultilingualAsrManager::snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshotLocked();
}

NemotronMultilingualManagerSnapshot StreamingNemotronMultilingualAsrManager::snapshotLocked() const {
    NemotronMultilingualManagerSnapshot snapshot;
    snapshot.encoder = encoder_;
    snapshot.decoder = decoder_;
    snapshot.joint = joint_;
    snapshot.decoderJoint = decoderJoint_;
    snapshot.decoderJointArgmax = decoderJointArgmax_;
    snapshot.decoderJointNoEncProj = decoderJointNoEncProj_;
    snapshot.jointNoEncProjBatched = jointNoEncProjBatched_;
    snapshot.melExtractor = melExtractor_;
    snapshot.prefetchMelExtractor = prefetchMelExtractor_;
    snapshot.encoderState = encoderState_;
    snapshot.cacheChannel = cacheChannel_;
    snapshot.cacheTime = cacheTime_;
    snapshot.cacheLen = cacheLen_;
    snapshot.melCache = melCache_;
    snapshot.prefetchedEncoded = prefetchedEncoded_;
    snapshot.encProjBatchReusable = encProjBatchReusable_;
    snapshot.hState = hState_;
    snapshot.cState = cState_;
    snapshot.encoderStepBuf = encoderStepBuf_;
    snapshot.encoderProjStepBuf = encoderProjStepBuf_;
    snapshot.tokenInputBuf = tokenInputBuf_;
    snapshot.tokenLenBuf = tokenLenBuf_;
    snapshot.encoderPredictionOptions = encoderPredictionOptions_;
    snapshot.decoderPredictionOptions = decoderPredictionOptions_;
    snapshot.jointPredictionOptions = jointPredictionOptions_;
    snapshot.decoderJointPredictionOptions = decoderJointPredictionOptions_;
    snapshot.decoderJointArgmaxPredictionOptions = decoderJointArgmaxPredictionOptions_;
    snapshot.decoderJointNoEncProjPredictionOptions = decoderJointNoEncProjPredictionOptions_;
    snapshot.jointNoEncProjBatchedPredictionOptions = jointNoEncProjBatchedPredictionOptions_;
    snapshot.jointNoEncProjBatchedK = jointNoEncProjBatchedK_;
    snapshot.lastToken = lastToken_;
    snapshot.currentPromptId = currentPromptId_;
    snapshot.hasVocabularyBias = vocabularyBias_ != nullptr;
    snapshot.accumulatedTokenIds = accumulatedTokenIds_;
    snapshot.accumulatedTokenTimings = accumulatedTokenTimings_;
    snapshot.firstDetectedLanguage = firstDetectedLanguage_;
    snapshot.absoluteFrameBase = absoluteFrameBase_;
    snapshot.processedChunks = processedChunks_;
    snapshot.rescueFrameCursor = blankRescue_.frameCursor;
    snapshot.rescueSpanOpen = blankRescue_.spanOpen();
    snapshot.inBlankRescue = blankRescue_.inPass;
    return snapshot;
}

} // namespace sonqua
