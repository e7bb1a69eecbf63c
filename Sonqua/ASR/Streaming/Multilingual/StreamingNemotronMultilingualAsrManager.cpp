#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/ML/MultiArrayError.h"
#include "Sonqua/ASR/ASRError.h"
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"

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
    config_ = models.config;
    lastToken_ = static_cast<std::int32_t>(config_.blankIdx);
    currentPromptId_ = static_cast<std::int32_t>(config_.defaultPromptId);
    const auto bands = static_cast<int>(config_.melFeatures);
    melExtractor_ = std::make_shared<NemotronMelExtractor>(bands);
    prefetchMelExtractor_ = std::make_shared<NemotronMelExtractor>(bands);
    encoder_ = models.encoder;
    decoder_ = models.decoder;
    joint_ = models.joint;
    decoderJoint_ = models.decoderJoint;
    decoderJointArgmax_ = models.decoderJointArgmax;
    decoderJointNoEncProj_ = models.decoderJointNoEncProj;
    jointNoEncProjBatched_ = models.jointNoEncProjBatched;
    tokenizer_ = models.tokenizer;
    if (jointNoEncProjBatched_) {
        const auto& inputs = jointNoEncProjBatched_->modelDescription().inputDescriptionsByName;
        if (auto input = inputs.find("encoder_proj");
            input != inputs.end() && input->second.multiArrayConstraint) {
            const auto& shape = input->second.multiArrayConstraint->shape;
            if (shape.size() >= 2 && shape[1] >= 1) {
                jointNoEncProjBatchedK_ = static_cast<std::int64_t>(shape[1]);
            }
        }
    }
    if (models.encoderIsStateful) {
        encoderState_ = encoder_->makeState();
    }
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
    logger_.info(fmt::format("Nemotron multilingual manager initialized from shared models ({}ms chunks).",
                             config_.chunkMs));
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
