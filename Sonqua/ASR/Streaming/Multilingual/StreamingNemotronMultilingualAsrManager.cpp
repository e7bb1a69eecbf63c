/*
 * Puts a locked front on `pipeline_`, which holds the models, decoder states and transcript, and
 * adds audio buffering and the end of an utterance. Models come from a folder or a shared set;
 * audio is then appended, cut into whole chunks and decoded in order, and finishing pads the rest,
 * takes the text and clears the tokens. Instance methods take `mutex_` on entry or call one that
 * does. The exceptions are the helpers ending in `Locked`, decodeCompleteChunks and
 * rebuildVocabularyBias, which expect the caller to hold it already. Static methods forward to
 * other types and take no lock.
 */
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"

#include <limits>

#include <fmt/format.h>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronMelCache.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualFolderLoader.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualPredictionOptions.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSharedSetLoader.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSpeechGate.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualVariantDownload.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualWarmup.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronTerminalPunctuation.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::PredictionOptions;

// Without a configuration, the default for CPU and Neural Engine is used. No models are loaded
// here, so process() throws until the pipeline reports that it is ready.
StreamingNemotronMultilingualAsrManager::StreamingNemotronMultilingualAsrManager(
    std::optional<platform::ModelConfiguration> configuration)
    : mlConfiguration_(configuration.value_or(
          MLModelConfigurationUtils::defaultConfiguration(platform::ComputeUnits::cpuAndNeuralEngine))) {}

// Both checks come before the first change, so a rejected set leaves the manager with what it had.
// The set is taken by const reference and can be handed to several managers.
void StreamingNemotronMultilingualAsrManager::loadFromShared(const SharedNemotronMultilingualModels& models) {
    std::lock_guard lock(mutex_);
    models.config.requireUsable();
    if (!models.encoder || !models.tokenizer) {
        throw ASRError::processingFailed("A shared multilingual model set needs an encoder and a tokenizer");
    }
    mlConfiguration_ = models.mlConfiguration;
    // With no folder on record, rebuildVocabularyBias will not search the disk for another stage,
    // not even in a folder loaded earlier.
    modelDirectory_.reset();
    pipeline_.adopt(models);
    logger_.info(fmt::format("Nemotron multilingual manager initialized from shared models ({}ms chunks).",
                             pipeline_.config.chunkMs));
}

void StreamingNemotronMultilingualAsrManager::loadModels(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    // If loading throws, the folder and the pipeline are still the previous ones, because both are
    // replaced only afterwards. The folder has to be set before the bias is rebuilt, which may
    // look there for a logits stage.
    const auto models = NemotronMultilingualFolderLoader::load(folder, mlConfiguration_, logger_);
    modelDirectory_ = folder;
    pipeline_.adopt(models);
    // After the options: a vocabulary may load a logits stage of its own, with options of its own.
    rebuildVocabularyBias();
    // Runs last so that the snapshot also covers a stage the vocabulary has just loaded. It uses
    // snapshotLocked because `mutex_` is already held here.
    NemotronMultilingualWarmup::run(snapshotLocked(), pipeline_.config, logger_);
    logger_.info(fmt::format("Nemotron multilingual models loaded successfully ({}ms chunks).",
                             pipeline_.config.chunkMs));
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

// Needs no manager: the returned set is what loadFromShared accepts.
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

// Touches the pipeline's states only. Buffered audio and the transcript stay, and a failure
// reaches the caller, whereas reset() logs it and carries on.
void StreamingNemotronMultilingualAsrManager::resetStates() {
    std::lock_guard lock(mutex_);
    pipeline_.resetStates();
}

// Only buffers the samples. It does not ask for loaded models, and decoding waits for the next
// process() or finish call.
void StreamingNemotronMultilingualAsrManager::appendAudio(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    audioBuffer_.append(samples);
}

void StreamingNemotronMultilingualAsrManager::appendAudio(const platform::AudioPCMBuffer& buffer) {
    // Resampling happens before the lock is taken, so other calls are not held up by the
    // conversion.
    const auto samples = audioConverter_.resampleBuffer(buffer);
    std::lock_guard lock(mutex_);
    audioBuffer_.append(samples);
}

// The returned string is always empty; text is read through getPartialTranscript or a finish call.
// When the pipeline is not ready, the samples are refused before they reach the buffer.
std::string StreamingNemotronMultilingualAsrManager::process(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    if (!pipeline_.ready()) {
        throw ASRError::notInitialized();
    }
    audioBuffer_.append(samples);
    decodeCompleteChunks();
    return {};
}

std::string StreamingNemotronMultilingualAsrManager::process(const platform::AudioPCMBuffer& buffer) {
    const auto samples = audioConverter_.resampleBuffer(buffer);
    // The overload for samples takes the lock, so none is taken here.
    return process(samples);
}

// Decodes as many whole chunks as the buffer holds and leaves the remainder for later audio. With
// chunks of 1000 samples and 2500 buffered, two are decoded and 500 stay.
void StreamingNemotronMultilingualAsrManager::decodeCompleteChunks() {
    const auto chunk = static_cast<std::size_t>(pipeline_.config.chunkSamples());
    // A size of zero would keep the loop below running forever: the remainder is never less than
    // zero, and advancing by zero uses nothing up.
    if (chunk == 0) {
        return;
    }
    while (audioBuffer_.remaining() >= chunk) {
        // Audio beyond the current chunk is passed along when the buffer has it, and stays empty
        // otherwise. It is not used up here and is decoded as a chunk of its own in a later turn.
        std::optional<std::span<const float>> next;
        if (audioBuffer_.hasFollowingChunk(chunk)) {
            next = audioBuffer_.followingChunk(chunk);
        }
        pipeline_.decodeChunk(audioBuffer_.chunk(chunk), next);
        // Moves on only after decoding has returned, as the spans handed over do not own their
        // samples. If decoding throws, the chunk is still in the buffer.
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
    // The tokenizer is tested as well because it is dereferenced below to turn the ids into text.
    if (!pipeline_.ready() || !pipeline_.tokenizer) {
        throw ASRError::notInitialized();
    }
    // Whole chunks first, as process() decodes them: padding only the first of several would lose the rest.
    decodeCompleteChunks();
    // What is left is shorter than a chunk, for example 500 samples of 1000, and is padded to full
    // length. No audio follows it, hence the empty second argument.
    if (audioBuffer_.remaining() > 0) {
        const auto chunk = static_cast<std::size_t>(pipeline_.config.chunkSamples());
        audioBuffer_.padToChunk(chunk);
        pipeline_.decodeChunk(audioBuffer_.chunk(chunk), std::nullopt);
        audioBuffer_.clear();
    }
    // A span still open at the end has no later chunk to close it. This must precede decodeText,
    // or words recovered by the rescue would be missing from the returned text.
    if (blankRescueEnabled() && rescueRmsThreshold() > 0 && pipeline_.blankRescue.spanOpen()) {
        pipeline_.closeSpanAndMaybeRescue();
    }
    std::string text = pipeline_.transcript.decodeText(*pipeline_.tokenizer);
    // Count and timings are copied before the transcript is cleared; taken later, they would be
    // empty.
    lastFinishStats_ = {static_cast<std::int64_t>(pipeline_.transcript.tokenIds.size()),
                        pipeline_.transcript.firstDetectedLanguage, pipeline_.processedChunks};
    lastFinishTokenTimings_ = pipeline_.transcript.tokenTimings;
    // Only the tokens, their timings and the vocabulary's match state are cleared. Detected
    // language, frame base, chunk count and model states are not touched here, so call reset()
    // before unrelated audio.
    pipeline_.transcript.tokenIds.clear();
    pipeline_.transcript.tokenTimings.clear();
    pipeline_.vocabulary.resetMatchState();
    // Changes the returned text only; token count and timings describe the tokens as decoded.
    if (appendTerminalPunctuation_) {
        text = tidyTerminalPunctuation(text, lastFinishStats_.detectedLanguage);
    }
    // The timings are copied, not moved, so the member keeps them after the call.
    return {std::move(text), lastFinishTokenTimings_};
}

// Describes the last finished utterance, not the running one. resetLocked does not clear these
// figures, so they can still be read after a reset.
StreamingNemotronMultilingualAsrManager::DecodeStats
StreamingNemotronMultilingualAsrManager::lastDecodeStats() const {
    std::lock_guard lock(mutex_);
    return lastFinishStats_;
}

// Reads the tokens gathered so far without using them up, and gives an empty string while there is
// no tokenizer. Samples still waiting in the buffer are not part of it.
std::string StreamingNemotronMultilingualAsrManager::getPartialTranscript() {
    std::lock_guard lock(mutex_);
    return pipeline_.tokenizer ? pipeline_.transcript.decodeText(*pipeline_.tokenizer) : std::string();
}

// Covers tokens since the last finish or reset; finished ones are returned by
// finishWithTokenTimings.
std::vector<TokenTiming> StreamingNemotronMultilingualAsrManager::getTokenTimings() const {
    std::lock_guard lock(mutex_);
    return pipeline_.transcript.tokenTimings;
}

void StreamingNemotronMultilingualAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

// Drops buffered audio, transcript and counters, then renews the model states. Loaded models,
// language, prompt id and vocabulary terms are kept.
void StreamingNemotronMultilingualAsrManager::resetLocked() {
    audioBuffer_.clear();
    pipeline_.transcript = {};
    lastFinishTokenTimings_.clear();
    pipeline_.processedChunks = 0;
    pipeline_.vocabulary.resetMatchState();
    // A failure is logged and swallowed so that the reset still reaches the forced prefix below.
    try {
        pipeline_.resetStates();
    } catch (const std::exception& error) {
        logger_.error(std::string("Failed to reset states: ") + error.what());
    }
    // Seeding comes last because it has to build on the emptied transcript and renewed states.
    if (pipeline_.useForcedPrefix) {
        pipeline_.seedForcedPrefixLogged();
    }
}

// Calls resetLocked, not reset(), since the lock is already held. It runs before the releases
// because it may seed the forced prefix, which can still need the models.
void StreamingNemotronMultilingualAsrManager::cleanup() {
    std::lock_guard lock(mutex_);
    resetLocked();
    pipeline_.chunkEncoder.release();
    pipeline_.stages.decoder.reset();
    pipeline_.stages.joint.reset();
    // Without a tokenizer, finish() throws and getPartialTranscript returns an empty string until
    // models are loaded again.
    pipeline_.tokenizer.reset();
    pipeline_.hState.reset();
    pipeline_.cState.reset();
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
    pipeline_.currentPromptId = static_cast<std::int32_t>(pipeline_.config.promptId(
        languageCode ? std::optional<std::string_view>(*languageCode) : std::nullopt));
    // Moved only after the lookup above, which reads the same string through a view. The log line
    // therefore uses the member and shows `auto` when no language was given.
    pipeline_.currentLanguageCode = std::move(languageCode);
    logger_.info(fmt::format("Prompt id set to {} for language {}", pipeline_.currentPromptId,
                             pipeline_.currentLanguageCode.value_or("auto")));
    // A prefix seeded earlier belongs to the former language, so it is seeded again.
    if (pipeline_.useForcedPrefix) {
        pipeline_.seedForcedPrefixLogged();
    }
}

// Enabling seeds at once instead of waiting for the next reset. Disabling only clears the flag,
// and nothing seeded before is undone here.
void StreamingNemotronMultilingualAsrManager::setForcedPrefix(bool enabled) {
    std::lock_guard lock(mutex_);
    pipeline_.useForcedPrefix = enabled;
    logger_.info(std::string("Forced prefix ") + (enabled ? "enabled" : "disabled"));
    if (enabled) {
        pipeline_.seedForcedPrefixLogged();
    }
}

bool StreamingNemotronMultilingualAsrManager::forcedPrefixEnabled() const {
    std::lock_guard lock(mutex_);
    return pipeline_.useForcedPrefix;
}

std::optional<std::string> StreamingNemotronMultilingualAsrManager::detectedLanguage() const {
    std::lock_guard lock(mutex_);
    return pipeline_.transcript.firstDetectedLanguage;
}

void StreamingNemotronMultilingualAsrManager::applyForcedPrefixIfNeeded() {
    std::lock_guard lock(mutex_);
    pipeline_.applyForcedPrefix();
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
    return pipeline_.config;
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
    pipeline_.partialCallback = std::move(callback);
}

// Sets the number alone. Unlike setLanguage, it keeps the stored language code and does not seed
// the forced prefix again.
void StreamingNemotronMultilingualAsrManager::setPromptId(std::int64_t promptId) {
    // Checked before the narrowing cast, which would change the value: 2147483648 is one above the
    // limit and is rejected.
    if (promptId < std::numeric_limits<std::int32_t>::min() ||
        promptId > std::numeric_limits<std::int32_t>::max()) {
        throw ASRError::processingFailed("The prompt id " + std::to_string(promptId) +
                                         " does not fit in 32 bits");
    }
    std::lock_guard lock(mutex_);
    pipeline_.currentPromptId = static_cast<std::int32_t>(promptId);
}

std::int32_t StreamingNemotronMultilingualAsrManager::promptId() const {
    std::lock_guard lock(mutex_);
    return pipeline_.currentPromptId;
}

std::uint64_t StreamingNemotronMultilingualAsrManager::prepNanos() const {
    std::lock_guard lock(mutex_);
    return pipeline_.encoderTiming.preparation;
}

std::uint64_t StreamingNemotronMultilingualAsrManager::encNanos() const {
    std::lock_guard lock(mutex_);
    return pipeline_.encoderTiming.encoding;
}

std::uint64_t StreamingNemotronMultilingualAsrManager::decNanos() const {
    std::lock_guard lock(mutex_);
    return pipeline_.decNanos;
}

std::int64_t StreamingNemotronMultilingualAsrManager::chunkCount() const {
    std::lock_guard lock(mutex_);
    return pipeline_.chunkCount;
}

std::int64_t StreamingNemotronMultilingualAsrManager::vadSkipCount() const {
    std::lock_guard lock(mutex_);
    return pipeline_.speechGate.skippedChunks;
}

std::int64_t StreamingNemotronMultilingualAsrManager::specWindowsTotal() const {
    std::lock_guard lock(mutex_);
    return pipeline_.windowCounts.total;
}

std::int64_t StreamingNemotronMultilingualAsrManager::specWindowsAllBlank() const {
    std::lock_guard lock(mutex_);
    return pipeline_.windowCounts.allBlank;
}

std::int64_t StreamingNemotronMultilingualAsrManager::specWindowsHitNonBlank() const {
    std::lock_guard lock(mutex_);
    return pipeline_.windowCounts.hitNonBlank;
}

NemotronMultilingualManagerSnapshot StreamingNemotronMultilingualAsrManager::snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshotLocked();
}

// Gathers the state under a single lock, so its fields belong to the same moment. loadModels calls
// this form because it already holds `mutex_`, which snapshot() would try to take again.
NemotronMultilingualManagerSnapshot StreamingNemotronMultilingualAsrManager::snapshotLocked() const {
    NemotronMultilingualManagerSnapshot snapshot;
    pipeline_.chunkEncoder.describe(snapshot);
    pipeline_.stages.describe(snapshot);
    snapshot.hState = pipeline_.hState;
    snapshot.cState = pipeline_.cState;
    snapshot.lastToken = pipeline_.lastToken;
    snapshot.currentPromptId = pipeline_.currentPromptId;
    snapshot.hasVocabularyBias = pipeline_.vocabulary.active();
    snapshot.accumulatedTokenIds = pipeline_.transcript.tokenIds;
    snapshot.accumulatedTokenTimings = pipeline_.transcript.tokenTimings;
    snapshot.firstDetectedLanguage = pipeline_.transcript.firstDetectedLanguage;
    snapshot.absoluteFrameBase = pipeline_.transcript.frameBase;
    snapshot.processedChunks = pipeline_.processedChunks;
    snapshot.rescueFrameCursor = pipeline_.blankRescue.frameCursor;
    snapshot.rescueSpanOpen = pipeline_.blankRescue.spanOpen();
    snapshot.inBlankRescue = pipeline_.blankRescue.inPass;
    return snapshot;
}

// May be called before any models are loaded: the terms are kept, and loadModels builds the bias
// from them once there is a tokenizer.
void StreamingNemotronMultilingualAsrManager::setCustomVocabulary(std::vector<CustomVocabularyTerm> terms) {
    std::lock_guard lock(mutex_);
    pipeline_.vocabulary.setTerms(std::move(terms));
    rebuildVocabularyBias();
}

void StreamingNemotronMultilingualAsrManager::rebuildVocabularyBias() {
    if (pipeline_.vocabulary.terms().empty() || !pipeline_.tokenizer) {
        pipeline_.vocabulary.clearBias();
        return;
    }
    // The arg-max stage returns a token id and no logits, so a bonus has nothing to act on.
    if (pipeline_.stages.onlyArgmaxChoosesTokens()) {
        // Only a recognizer that loaded its own folder can look there for the fused stage; a bound one
        // takes its stages from the shared set.
        if (modelDirectory_) {
            // Success is not reported by a return value; the test of `decoderJoint` below decides.
            pipeline_.stages.loadLogitsStageForVocabulary(*modelDirectory_, mlConfiguration_, logger_);
        }
        // Also true when there was no folder to search. Clearing the bias keeps an earlier one
        // from staying active, while the terms remain stored for a later rebuild.
        if (!pipeline_.stages.decoderJoint) {
            pipeline_.vocabulary.clearBias();
            logger_.error(
                "Custom vocabulary requires a logits-producing step decoder, but only the fused-argmax "
                "(decoder_joint_argmax) asset is loaded. Vocabulary biasing is DISABLED. Ship the "
                "decoder_joint_noencproj or decoder_joint asset to enable it.");
            return;
        }
    }
    // The flag is true when the arg-max stage is loaded and the projected one is not.
    pipeline_.vocabulary.rebuild(
        *pipeline_.tokenizer, pipeline_.config.vocabSize,
        !pipeline_.stages.decoderJointNoEncProj && pipeline_.stages.decoderJointArgmax, logger_);
}

// Guarantees the vocabulary a non-empty float32 array, so other types and empty input end in an
// exception here.
std::int64_t StreamingNemotronMultilingualAsrManager::selectToken(const MultiArray& logits) {
    std::lock_guard lock(mutex_);
    if (logits.dataType() != MultiArrayDataType::float32 || logits.count() == 0) {
        throw ASRError::processingFailed("Logits must be a non-empty float32 array");
    }
    return pipeline_.vocabulary.select(logits);
}

// Decodes the given samples directly, past `audioBuffer_`: buffered audio is neither read nor
// advanced, and readiness is not checked as process() does.
void StreamingNemotronMultilingualAsrManager::decodeChunk(
    std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples) {
    std::lock_guard lock(mutex_);
    pipeline_.decodeChunk(chunk, nextChunkSamples);
}

// Enters the pipeline after the encoder, with its output supplied by the caller.
void StreamingNemotronMultilingualAsrManager::decodeEncodedChunk(
    const std::shared_ptr<MultiArray>& encoded, const std::shared_ptr<MultiArray>& encoderProj) {
    std::lock_guard lock(mutex_);
    pipeline_.decodeEncodedChunk(encoded, encoderProj);
}

// Blank rescue: loud spans of audio that decoded to no words are decoded a second time from a fresh
// model state, and the words that pass finds are spliced into the transcript at the span's place.

bool StreamingNemotronMultilingualAsrManager::containsLexicalContent(std::string_view text) {
    return NemotronBlankRescue::containsLexicalContent(text);
}

bool StreamingNemotronMultilingualAsrManager::blankRescueEnabled() {
    return NemotronMultilingualChunkPipeline::blankRescueEnabled();
}

float StreamingNemotronMultilingualAsrManager::rescueRmsThreshold() {
    return NemotronMultilingualChunkPipeline::rescueRmsThreshold();
}

std::int64_t StreamingNemotronMultilingualAsrManager::detectedBlankSpanCount() const {
    std::lock_guard lock(mutex_);
    return pipeline_.blankRescue.detectedSpanCount();
}

std::int64_t StreamingNemotronMultilingualAsrManager::blankRescueCount() const {
    std::lock_guard lock(mutex_);
    return pipeline_.blankRescue.rescueCount();
}

void StreamingNemotronMultilingualAsrManager::updateRescueSpans(std::span<const float> chunk,
                                                                std::int64_t chunkStartFrame) {
    std::lock_guard lock(mutex_);
    pipeline_.updateRescueSpans(chunk, chunkStartFrame);
}

// Goes straight to the pipeline, without the three conditions finishLocked tests first: rescue
// enabled, a threshold above zero and an open span.
void StreamingNemotronMultilingualAsrManager::closeSpanAndMaybeRescue() {
    std::lock_guard lock(mutex_);
    pipeline_.closeSpanAndMaybeRescue();
}

// Depends on its arguments alone, so it can be called without a manager or loaded models; a null
// `melCache` stands for no earlier context.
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
