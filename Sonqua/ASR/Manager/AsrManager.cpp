/*
 * Takes samples through the preprocessor, encoder and TDT decoder to a token hypothesis, and turns
 * tokens into text, timings and a confidence. install swaps in a whole model set under mutex_, and
 * loaded copies it out once per pass, so a running pass keeps one consistent set while models are
 * replaced or dropped. executeMLInferenceWithTimings goes through runInference to decode, and for
 * the v3 family repeats this with other length policies when audible audio gave no tokens. Decoder
 * state belongs to the caller and is updated in place.
 */
#include "Sonqua/ASR/Manager/AsrManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Foundation/CancellationError.h"
#include "Sonqua/ASR/Decoding/TdtDecoderV2.h"
#include "Sonqua/ASR/Decoding/TdtDecoderV3.h"
#include "Sonqua/ASR/Manager/TokenTimingBuilder.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/ML/MLArrayCache.h"
#include "Sonqua/Shared/ML/ModelExtensions.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::FeatureProvider;
using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// The set in use until install replaces it with ids looked up in the loaded vocabulary.
std::shared_ptr<const std::unordered_set<int>> defaultPunctuationIds() {
    return std::make_shared<const std::unordered_set<int>>(ASRConstants::punctuationTokens.begin(),
                                                           ASRConstants::punctuationTokens.end());
}

// The unit in which lengths are aligned and trimmed, so that a declared length ends on an encoder
// frame.
constexpr std::int64_t samplesPerFrame = ASRConstants::samplesPerEncoderFrame;
// Below 2 s a pass that decoded nothing is taken as it is.
constexpr std::int64_t minimumRecoverySamples = 32000;
// 0.2 s at 16 kHz. Together with the 32000 minimum, a pass needs at least 35200 samples to lose
// the full tail.
constexpr std::int64_t trimmedTailSamples = 3200;
// The largest window that frame alignment may pad to: 187 frames.
constexpr std::int64_t maximumAlignedFrames = 188;

// The emission delay the joint bundle's metadata gives, else 1 frame.
std::int64_t defaultEmissionDelay(const std::shared_ptr<Model>& joint) {
    // Each failure on the way falls back to 1: no joint model, no such key, an empty value or text
    // that is not a number.
    if (!joint) {
        return 1;
    }
    const auto& entries = joint->modelDescription().metadata.creatorDefined;
    const auto found = entries.find(std::string(ASRConstants::emissionDelayMetadataKey));
    if (found == entries.end() || found->second.empty()) {
        return 1;
    }
    std::int64_t value = 1;
    const char* end = found->second.data() + found->second.size();
    const auto [at, error] = std::from_chars(found->second.data(), end, value);
    // The whole text must parse: "2" gives 2, while "2 frames" stops before the end and gives 1.
    return error == std::errc() && at == end ? value : 1;
}

// Called just before a model prediction, so a stop request takes effect between predictions and
// leaves the pass as an exception instead of a partial result.
void checkCancellation(const std::stop_token& stopToken) {
    if (stopToken.stop_requested()) {
        throw platform::CancellationError();
    }
}

// The fixed sample count of a preprocessor's audio input: none when it declares its time axis dynamic (not
// fixed in the default shape), the recognizer's 15 s window when it declares nothing about it.
std::optional<std::int64_t> fixedAudioSamples(const std::shared_ptr<Model>& preprocessor) {
    if (!preprocessor) {
        return ASRConstants::maxModelSamples;
    }
    const auto& inputs = preprocessor->modelDescription().inputDescriptionsByName;
    const auto audio = inputs.find("audio_signal");
    if (audio == inputs.end() || !audio->second.multiArrayConstraint) {
        return ASRConstants::maxModelSamples;
    }
    const std::vector<std::size_t>& shape = audio->second.multiArrayConstraint->shape;
    // The last axis is time, and a size of 0 marks it as dynamic. A shape of {1, 240000} gives
    // 240000, one of {1, 0} gives none.
    if (shape.empty() || shape.back() == 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(shape.back());
}

// Hands the preprocessor's input buffer back to the shared cache when the pass ends, however it ends;
// nothing to hand back when the buffer was not the cache's.
class ReturnedToCache {
public:
    // A null array is allowed and makes the guard do nothing.
    explicit ReturnedToCache(std::shared_ptr<MultiArray> array) : array_(std::move(array)) {}
    ~ReturnedToCache() {
        if (array_) {
            sharedMLArrayCache().returnArray(std::move(array_));
        }
    }
    // Not copyable, since two guards on one array would hand the same buffer back twice.
    ReturnedToCache(const ReturnedToCache&) = delete;
    ReturnedToCache& operator=(const ReturnedToCache&) = delete;

private:
    std::shared_ptr<MultiArray> array_;
};

std::string sortedNames(const FeatureProvider& provider) {
    // featureNames() is an ordered set already.
    return fmt::format("{}", fmt::join(provider.featureNames(), ", "));
}

// Element 0 of a length output as an integer; not a number gives 0, huge values saturate.
std::int64_t lengthValue(const MultiArray& array) {
    // Reading as double lets one path serve length outputs of integer and floating types. The
    // limits below lie just inside the 64-bit range, because casting a double beyond that range is
    // undefined.
    const double value = array.number(0);
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9.2e18) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -9.2e18) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

// Without models the manager can be constructed but not used for inference until loadModels is
// called. Prewarming asks the cache for the common shapes up front, so that the first pass need
// not wait for their allocation.
AsrManager::AsrManager(ASRConfig config, std::optional<AsrModels> models)
    : logger_("ASR"), config_(std::move(config)), vocabulary_(std::make_shared<const Vocabulary>()),
      punctuationTokenIds_(defaultPunctuationIds()) {
    if (models) {
        install(*models);
    }
    // One 15 s window of audio, a length, and one decoder state.
    sharedMLArrayCache().prewarm({
        {{1, static_cast<std::size_t>(ASRConstants::maxModelSamples)}, MultiArrayDataType::float32},
        {{1}, MultiArrayDataType::int32},
        {{2, 1, static_cast<std::size_t>(ASRConstants::decoderHiddenSize)}, MultiArrayDataType::float32},
    });
    progressEmitter_.ensureSession();
}

// The vocabulary and punctuation sets are built before the lock is taken, which keeps the locked
// part short. All fields then change under one lock, so a reader using loaded sees either the old
// set or the new one, never a mix.
void AsrManager::install(const AsrModels& models) {
    auto vocabulary = std::make_shared<const Vocabulary>(models.vocabulary);
    auto punctuation =
        std::make_shared<const std::unordered_set<int>>(ASRConstants::punctuationTokenIds(*vocabulary));
    std::lock_guard guard(mutex_);
    // The bundle is kept beside its single models because it carries the version and is what
    // makeWorkerClone passes on.
    asrModels_ = models;
    preprocessorModel_ = models.preprocessor;
    encoderModel_ = models.encoder;
    decoderModel_ = models.decoder;
    jointModel_ = models.joint;
    vocabulary_ = std::move(vocabulary);
    punctuationTokenIds_ = std::move(punctuation);
    // Follows the preprocessor just installed. It decides whether passes are padded, so it must
    // change together with the models.
    fixedWindowSamples_ = fixedAudioSamples(models.preprocessor);
}

void AsrManager::loadModels(const AsrModels& models) {
    logger_.info("Loading AsrManager with provided models");
    install(models);
    logger_.info("AsrManager loaded successfully with provided models");
}

// Copies the shared pointers under one lock. The holder can then work without the lock, and its
// models and vocabulary stay alive even when cleanup or loadModels runs meanwhile. Code that needs
// several of these should call this once instead of the single getters, between which the set may
// change.
AsrManager::Loaded AsrManager::loaded() const {
    std::lock_guard guard(mutex_);
    return {asrModels_ ? std::optional(asrModels_->version) : std::nullopt,
            preprocessorModel_,
            encoderModel_,
            decoderModel_,
            jointModel_,
            vocabulary_,
            punctuationTokenIds_,
            fixedWindowSamples_.has_value()};
}

std::shared_ptr<Model> AsrManager::preprocessorModel() const {
    std::lock_guard guard(mutex_);
    return preprocessorModel_;
}

std::shared_ptr<Model> AsrManager::encoderModel() const {
    std::lock_guard guard(mutex_);
    return encoderModel_;
}

std::shared_ptr<Model> AsrManager::decoderModel() const {
    std::lock_guard guard(mutex_);
    return decoderModel_;
}

std::shared_ptr<Model> AsrManager::jointModel() const {
    std::lock_guard guard(mutex_);
    return jointModel_;
}

std::optional<AsrModels> AsrManager::asrModels() const {
    std::lock_guard guard(mutex_);
    return asrModels_;
}

int AsrManager::decoderLayerCount() const {
    const auto version = modelVersion();
    // Two layers are assumed while no models are loaded, so a decoder state can be made at any
    // time.
    return version ? version->decoderLayers() : 2;
}

std::optional<AsrModelVersion> AsrManager::modelVersion() const {
    std::lock_guard guard(mutex_);
    return asrModels_ ? std::optional(asrModels_->version) : std::nullopt;
}

std::int64_t AsrManager::parallelChunkConcurrency() const {
    // Clamped again here because the configuration's field is public and can be set below 1 after
    // construction.
    return std::max<std::int64_t>(config_.parallelChunkConcurrency, 1);
}

// An explicit override wins. Otherwise context is on, except for the v3 family; with no models
// loaded it is on. This differs from the configuration's own method of that name, which knows no
// version and defaults to true.
bool AsrManager::melChunkContext() const {
    if (config_.melChunkContextOverride) {
        return *config_.melChunkContextOverride;
    }
    const auto version = modelVersion();
    return !(version && version->isV3Family());
}

Vocabulary AsrManager::vocabulary() const {
    std::lock_guard guard(mutex_);
    // Returns a copy made under the lock, so the caller's set is not affected by a later install.
    return *vocabulary_;
}

std::unordered_set<int> AsrManager::punctuationTokenIds() const {
    std::lock_guard guard(mutex_);
    return *punctuationTokenIds_;
}

// The encoder is required only when the version keeps it separate: with a fused encoder the
// preprocessor's output already holds the encoder frames, and a null encoder is normal.
bool AsrManager::isAvailable() const {
    std::lock_guard guard(mutex_);
    if (!decoderModel_ || !jointModel_ || !preprocessorModel_) {
        return false;
    }
    if (!asrModels_ || asrModels_->version.hasFusedEncoder()) {
        return true;
    }
    return encoderModel_ != nullptr;
}

// True when the preprocessor has a fixed input length, so that shorter audio must be filled up to
// it.
bool AsrManager::padsToWindow() const {
    std::lock_guard guard(mutex_);
    return fixedWindowSamples_.has_value();
}

std::int64_t AsrManager::windowSamples() const {
    std::lock_guard guard(mutex_);
    // A fixed window overrides the configuration. With a dynamic time axis the configured length
    // applies, raised to at least one encoder frame so that a zero or negative setting cannot give
    // an empty window.
    return fixedWindowSamples_.value_or(std::max(config_.dynamicWindowSamples, samplesPerFrame));
}

std::int64_t AsrManager::singlePassSamples() const {
    std::lock_guard guard(mutex_);
    // Same rule as windowSamples, but with the configured limit for audio that is taken in one
    // pass.
    return fixedWindowSamples_.value_or(std::max(config_.dynamicSinglePassSamples, samplesPerFrame));
}

// Prepares audio for a single pass. A dynamic model takes it at its own length; a fixed one gets
// it frame-aligned and then filled with zeros to the window. The count that goes with the samples
// stays the aligned length, so the fill is not declared as audio.
AsrManager::FrameAlignedAudio AsrManager::passAudio(std::vector<float> samples, bool allowAlignment) const {
    if (!padsToWindow()) {
        const auto count = static_cast<std::int64_t>(samples.size());
        return {std::move(samples), count};
    }
    FrameAlignedAudio aligned = frameAlignedAudio(std::move(samples), allowAlignment);
    const auto window = static_cast<std::size_t>(windowSamples());
    // Audio already at or above the window length is passed on uncut; keeping within the window is
    // up to the caller.
    if (aligned.samples.size() < window) {
        aligned.samples.resize(window, 0.0f);
    }
    return aligned;
}

// The clone gets the same configuration and model bundle but its own mutex, fields and progress
// emitter, so a later loadModels or cleanup on this manager does not change it. Null when no
// models are loaded.
std::unique_ptr<AsrManager> AsrManager::makeWorkerClone() const {
    auto models = asrModels();
    if (!models) {
        return nullptr;
    }
    return std::make_unique<AsrManager>(config_, std::move(models));
}

std::shared_ptr<ProgressEmitter::Stream> AsrManager::transcriptionProgressStream() {
    return progressEmitter_.ensureSession();
}

void AsrManager::reset() {
    // Drops only cached buffers; the models stay loaded. The cache is shared, so other managers
    // also have to allocate anew afterwards.
    sharedMLArrayCache().clear();
}

// Releases this manager's hold on the models. A pass already under way finishes on the copies it
// took with loaded, while a later one throws ASRError::notInitialized. The vocabulary and
// punctuation ids are kept, so tokens can still be turned into text.
void AsrManager::cleanup() {
    {
        std::lock_guard guard(mutex_);
        asrModels_.reset();
        preprocessorModel_.reset();
        encoderModel_.reset();
        decoderModel_.reset();
        jointModel_.reset();
        // Back to the fixed default window, so the length queries still have an answer without
        // models.
        fixedWindowSamples_ = ASRConstants::maxModelSamples;
    }
    sharedMLArrayCache().clear();
    logger_.info("AsrManager resources cleaned up");
}

DictionaryFeatureProvider
AsrManager::preparePreprocessorInput(std::span<const float> samples,
                                     std::optional<std::int64_t> actualLength) const {
    // The cache is asked for exactly this shape, and the copy then fills the whole row, so samples
    // left from an earlier pass cannot leak into this one.
    return preprocessorFeatures(
        sharedMLArrayCache().getArray({1, samples.size()}, MultiArrayDataType::float32), samples,
        actualLength);
}

// Allocates its array outside the cache. Use it for lengths that are unlikely to come again.
DictionaryFeatureProvider AsrManager::ownPreprocessorInput(std::span<const float> samples,
                                                           std::optional<std::int64_t> actualLength) {
    return preprocessorFeatures(MultiArray::make({1, samples.size()}, MultiArrayDataType::float32), samples,
                                actualLength);
}

// Requires a float32 array with room for all the samples, as the copy does not check. When no
// actual length is given, the full sample count is declared, padding included.
DictionaryFeatureProvider AsrManager::preprocessorFeatures(std::shared_ptr<MultiArray> audio,
                                                           std::span<const float> samples,
                                                           std::optional<std::int64_t> actualLength) {
    // The single row is contiguous whatever padding its layout has.
    std::copy(samples.begin(), samples.end(), audio->data<float>());
    auto length = createScalarArray(actualLength.value_or(static_cast<std::int64_t>(samples.size())), {1},
                                    MultiArrayDataType::int32);
    return createFeatureProvider({{"audio_signal", std::move(audio)}, {"audio_length", std::move(length)}});
}

std::shared_ptr<MultiArray> AsrManager::createScalarArray(std::int64_t value, std::vector<std::size_t> shape,
                                                          MultiArrayDataType dataType) {
    auto array = MultiArray::make(std::move(shape), dataType);
    // An array without elements has no element 0 to write, so it is returned as it is.
    if (array->count() > 0) {
        array->setNumber(0, static_cast<double>(value));
    }
    return array;
}

DictionaryFeatureProvider AsrManager::createFeatureProvider(
    const std::vector<std::pair<std::string, std::shared_ptr<MultiArray>>>& features) {
    DictionaryFeatureProvider provider;
    for (const auto& [name, array] : features) {
        provider.set(name, platform::FeatureValue(array));
    }
    return provider;
}

// Ids missing from the vocabulary are skipped. Pieces are joined before the word boundaries become
// spaces and the ends are trimmed, so only the outer spaces go and those between words remain.
std::string AsrManager::convertTokensToText(std::span<const int> tokens) const {
    if (tokens.empty()) {
        return {};
    }
    const auto vocabulary = loaded().vocabulary;
    std::string joined;
    for (const int token : tokens) {
        auto piece = vocabulary->find(token);
        if (piece != vocabulary->end()) {
            joined += piece->second;
        }
    }
    return std::string(PieceText::trimmingSpaces(PieceText::replacingWordBoundaries(joined)));
}

std::string AsrManager::normalizedTimingToken(std::string_view piece) {
    return PieceText::replacingWordBoundaries(piece);
}

// Runs the pass once as asked and, if that decodes nothing, retries with other declared lengths.
// The models are read once, so all attempts use the same set.
AsrManager::InferenceResult AsrManager::executeMLInferenceWithTimings(
    std::span<const float> samples, std::optional<std::int64_t> originalLength,
    std::optional<std::int64_t> actualAudioFrames, TdtDecoderState& decoderState,
    const TdtDecodingOptions& options, std::stop_token stopToken) const {
    const Loaded current = loaded();
    const std::int64_t actualLength = originalLength.value_or(static_cast<std::int64_t>(samples.size()));
    std::optional<TdtDecoderState> snapshot;
    // The snapshot must precede the first run, which changes decoderState. Its presence also
    // serves as the flag that a retry is allowed: v3 family, at least 2 s of audio, and loud
    // enough.
    if (current.version && current.version->isV3Family() && shouldRecoverEmptyDecode(samples, actualLength)) {
        snapshot = TdtDecoderState::snapshot(decoderState);
    }

    InferenceResult first = runInference(current, samples, originalLength, actualAudioFrames, {},
                                         decoderState, options, stopToken);
    // Suppressed tokens count as a decode: the model did hear something, and a filter removed it,
    // so a retry would not help.
    if (!first.hypothesis.ySequence.empty() || !first.hypothesis.suppressedTokens.empty() || !snapshot) {
        return first;
    }

    for (const InferenceLengthPolicy policy : emptyDecodeRecoveryPolicies) {
        // Each retry starts from its own copy of the snapshot, since the first pass or a rejected
        // retry would otherwise leave its traces in the next one.
        TdtDecoderState retryState = TdtDecoderState::snapshot(*snapshot);
        InferenceResult retry = runInference(current, samples, originalLength, actualAudioFrames, policy,
                                             retryState, options, stopToken);
        if (!recoveryIsCredible(retry.hypothesis)) {
            continue;
        }
        logger_.info(
            fmt::format("Empty decode of {:.1f} s of speech recovered with the {} length policy: {} tokens",
                        static_cast<double>(actualLength) / 16000.0, policy.description(),
                        retry.hypothesis.ySequence.size()));
        // Only an accepted retry replaces the caller's state, so that state and returned tokens
        // belong to the same attempt. If none is accepted, the first result is returned with the
        // state the first pass left.
        decoderState = std::move(retryState);
        return retry;
    }
    return first;
}

// One full pass. The length policy changes what the models are told about the length: the
// preprocessor's, the encoder's, or a shortened end. An empty policy declares the actual length
// everywhere.
AsrManager::InferenceResult AsrManager::runInference(const Loaded& current, std::span<const float> samples,
                                                     std::optional<std::int64_t> originalLength,
                                                     std::optional<std::int64_t> actualAudioFrames,
                                                     InferenceLengthPolicy lengthPolicy,
                                                     TdtDecoderState& decoderState,
                                                     const TdtDecodingOptions& options,
                                                     const std::stop_token& stopToken) const {
    const auto sampleCount = static_cast<std::int64_t>(samples.size());
    const std::int64_t actualLength = originalLength.value_or(sampleCount);
    const bool trimmedTail = lengthPolicy.contains(InferenceLengthPolicy::trimmedTail);

    // The declared length: the actual one, or with a trimmed tail 0.2 s less in whole frames,
    // keeping at least 2 s; the trimmed samples are silenced in a copy of the pass's own.
    std::int64_t declaredLength = actualLength;
    // Lives until the end of the function because the samples span may point into it from the
    // block below on.
    std::vector<float> trimmed;
    if (trimmedTail) {
        // With 48000 samples 44800 are kept; with 34000 the result would fall below 2 s, so 32000
        // are kept. Both are then rounded down to whole frames.
        const std::int64_t kept = actualLength < minimumRecoverySamples + trimmedTailSamples
                                      ? minimumRecoverySamples
                                      : actualLength - trimmedTailSamples;
        declaredLength = kept / samplesPerFrame * samplesPerFrame;
        // Ends at the real audio, as anything behind it is padding already. The minimum also
        // covers an original length larger than the buffer.
        const std::int64_t end = std::min(actualLength, sampleCount);
        if (declaredLength < sampleCount && declaredLength < end) {
            trimmed.assign(samples.begin(), samples.end());
            std::fill(trimmed.begin() + declaredLength, trimmed.begin() + end, 0.0f);
            samples = trimmed;
        }
    }

    // No value makes the preprocessor hear the whole buffer as audio: 40000 samples in a window of
    // 240000 are then declared as 240000.
    const std::optional<std::int64_t> audioLength =
        lengthPolicy.contains(InferenceLengthPolicy::preprocessorFull) ? std::nullopt
                                                                       : std::optional(declaredLength);
    // Passes of one fixed window reuse the cache's buffer of that shape; passes at their own length would
    // fill the cache with buffers of lengths never seen again, so theirs are their own.
    const DictionaryFeatureProvider preprocessorInput = current.padsToWindow
                                                            ? preparePreprocessorInput(samples, audioLength)
                                                            : ownPreprocessorInput(samples, audioLength);
    // Set up before any step that can throw, so a cancelled or failed pass also gives its buffer
    // back.
    const ReturnedToCache audioBuffer(current.padsToWindow ? preprocessorInput.multiArray("audio_signal")
                                                           : nullptr);

    if (!current.preprocessor) {
        throw ASRError::notInitialized();
    }
    checkCancellation(stopToken);
    const DictionaryFeatureProvider preprocessorOutput =
        compatPrediction(*current.preprocessor, preprocessorInput, predictionOptions_);

    // Without a separate encoder the preprocessor's output is read as the encoder's, and must then
    // carry encoder and encoder_length itself.
    DictionaryFeatureProvider encoderOutput = preprocessorOutput;
    if (current.encoder) {
        DictionaryFeatureProvider encoderInput =
            prepareEncoderInput(*current.encoder, preprocessorOutput, preprocessorInput);
        // Applied to the finished encoder input, so it overrides the mel length the preprocessor
        // reported.
        if (lengthPolicy.contains(InferenceLengthPolicy::encoderFull)) {
            encoderInput = declaringFullMelLength(encoderInput);
        }
        checkCancellation(stopToken);
        encoderOutput = compatPrediction(*current.encoder, encoderInput, predictionOptions_);
    }

    const auto frames = extractFeatureValue(encoderOutput, "encoder", "Invalid encoder output");
    const auto length = extractFeatureValue(encoderOutput, "encoder_length", "Invalid encoder output length");
    if (length->count() == 0) {
        throw ASRError::processingFailed("Invalid encoder output length");
    }
    const std::int64_t encoderSequenceLength = lengthValue(*length);
    // The caller's frame count covers the untrimmed audio, so a trimmed pass works out its own;
    // otherwise the decoder would run on into the silenced tail.
    const std::int64_t frameCount =
        trimmedTail ? ASRConstants::calculateEncoderFrames(declaredLength)
                    : actualAudioFrames.value_or(ASRConstants::calculateEncoderFrames(actualLength));

    TdtHypothesis hypothesis =
        decode(current, frames, encoderSequenceLength, frameCount, decoderState, options, stopToken);
    return {std::move(hypothesis), encoderSequenceLength};
}

// Decodes encoder output the caller already has, with the models loaded at this moment. There is
// no retry here when nothing is decoded.
TdtHypothesis AsrManager::tdtDecodeWithTimings(const std::shared_ptr<MultiArray>& encoderOutput,
                                               std::int64_t encoderSequenceLength,
                                               std::int64_t actualAudioFrames, TdtDecoderState& decoderState,
                                               const TdtDecodingOptions& options,
                                               std::stop_token stopToken) const {
    return decode(loaded(), encoderOutput, encoderSequenceLength, actualAudioFrames, decoderState, options,
                  stopToken);
}

// Chooses decoder settings by model version. The encoder is not needed at this point, so only the
// version, decoder and joint are checked.
TdtHypothesis AsrManager::decode(const Loaded& current, const std::shared_ptr<MultiArray>& encoderOutput,
                                 std::int64_t encoderSequenceLength, std::int64_t actualAudioFrames,
                                 TdtDecoderState& decoderState, const TdtDecodingOptions& options,
                                 const std::stop_token& stopToken) const {
    if (!current.version || !current.decoder || !current.joint) {
        throw ASRError::notInitialized();
    }
    const AsrModelVersion version = *current.version;
    // Works on a copy: the blank id and encoder width must match the loaded model, whatever the
    // configuration says, while config_ stays unchanged for other passes.
    ASRConfig adjusted = config_;
    adjusted.tdtConfig.blankId = version.blankId();
    adjusted.encoderHiddenSize = version.encoderHiddenSize();

    // Every version runs through the same V3 decoder; the cases below differ in configuration,
    // language hint and vocabulary. The caller's decoder state is captured by reference and moves
    // on with the decode.
    const auto run = [&](const ASRConfig& configuration, const TdtDecodingOptions& decoding,
                         const Vocabulary* vocabulary) {
        const TdtDecoderV3 decoder(configuration, TdtModelInference(platform::PredictionOptions{}));
        return decoder.decodeWithTimings(encoderOutput, encoderSequenceLength, actualAudioFrames,
                                         *current.decoder, *current.joint, decoderState, decoding, vocabulary,
                                         current.punctuationTokenIds.get(), stopToken);
    };
    TdtDecodingOptions withoutLanguage = options;
    withoutLanguage.language.reset();
    switch (version.value()) {
    case AsrModelVersion::v3:
    case AsrModelVersion::redux:
    case AsrModelVersion::ultra:
        // Only these versions receive the language hint and the vocabulary; the others get a null
        // vocabulary and options with the hint removed.
        return run(adjusted, options, current.vocabulary.get());
    case AsrModelVersion::tdtJa:
        if (options.language) {
            logger_.debug("Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports "
                          "Latin/Cyrillic only; Japanese output is always kept.");
        }
        return run(adjusted, withoutLanguage, nullptr);
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m:
        if (options.language) {
            logger_.debug(
                fmt::format("Ignoring `language` hint: script filtering requires the v3 joint decoder; "
                            "loaded model is {}.",
                            version.name()));
        }
        // The V2 decoder class serves here only to adapt the configuration, which the shared
        // decoder then uses.
        return run(TdtDecoderV2(adjusted).config, withoutLanguage, nullptr);
    }
    // Reached only for a version value that none of the cases names.
    throw ASRError::notInitialized();
}

// Builds exactly the inputs the encoder declares. The preprocessor's output is preferred, and the
// original input fills gaps, for instance an audio_length that the preprocessor does not pass
// through. An input found in neither throws with both lists of names.
DictionaryFeatureProvider AsrManager::prepareEncoderInput(const Model& encoder,
                                                          const DictionaryFeatureProvider& preprocessorOutput,
                                                          const DictionaryFeatureProvider& originalInput) {
    const auto& inputs = encoder.modelDescription().inputDescriptionsByName;
    const bool complete = std::all_of(inputs.begin(), inputs.end(), [&](const auto& input) {
        return preprocessorOutput.featureValue(input.first).has_value();
    });
    // When nothing is missing the output is passed on whole, even if it holds more features than
    // the encoder declares.
    if (complete) {
        return preprocessorOutput;
    }
    DictionaryFeatureProvider encoderInput;
    for (const auto& [name, description] : inputs) {
        auto value = preprocessorOutput.featureValue(name);
        if (!value) {
            value = originalInput.featureValue(name);
        }
        if (!value) {
            throw ASRError::processingFailed(
                fmt::format("Missing required encoder input: {}. Available inputs: {}, fallback inputs: {}",
                            name, sortedNames(preprocessorOutput), sortedNames(originalInput)));
        }
        encoderInput.set(name, *value);
    }
    return encoderInput;
}

// Declares every mel frame as valid, padding included: a mel of shape {1, 80, 1501} gets a
// mel_length of 1501. The new array keeps the old one's shape and data type, which the encoder
// expects. Input without both features, or with a mel that is not three-dimensional, comes back
// unchanged.
DictionaryFeatureProvider AsrManager::declaringFullMelLength(const DictionaryFeatureProvider& input) {
    const auto mel = input.multiArray("mel");
    const auto melLength = input.multiArray("mel_length");
    if (!mel || mel->shape().size() != 3 || !melLength) {
        return input;
    }
    DictionaryFeatureProvider declared = input;
    declared.set("mel_length",
                 platform::FeatureValue(createScalarArray(static_cast<std::int64_t>(mel->shape()[2]),
                                                          melLength->shape(), melLength->dataType())));
    return declared;
}

std::shared_ptr<MultiArray> AsrManager::extractFeatureValue(const FeatureProvider& provider,
                                                            const std::string& key,
                                                            const std::string& errorMessage) {
    auto array = provider.multiArray(key);
    if (!array) {
        throw ASRError::processingFailed(errorMessage);
    }
    return array;
}

// Extends audio with zeros to a whole number of encoder frames and returns the new length as the
// actual one. Audio that is already aligned, may not be aligned, or would need 188 frames or more
// keeps its length.
AsrManager::FrameAlignedAudio AsrManager::frameAlignedAudio(std::vector<float> samples, bool allowAlignment) {
    const auto count = static_cast<std::int64_t>(samples.size());
    if (!allowAlignment || count % samplesPerFrame == 0) {
        return {std::move(samples), count};
    }
    const std::int64_t frames = ASRConstants::calculateEncoderFrames(count);
    if (frames >= maximumAlignedFrames) {
        return {std::move(samples), count};
    }
    samples.resize(static_cast<std::size_t>(frames * samplesPerFrame), 0.0f);
    return {std::move(samples), frames * samplesPerFrame};
}

bool AsrManager::shouldRecoverEmptyDecode(std::span<const float> samples, std::int64_t actualLength) {
    // Only real audio is measured. If 40000 samples at a level of 0.004 were averaged over a
    // window of 240000, padding would pull them to about 0.0016, below the limit of 0.003.
    const std::int64_t count = std::min(static_cast<std::int64_t>(samples.size()), actualLength);
    if (count < minimumRecoverySamples) {
        return false;
    }
    // Summed in double, as adding hundreds of thousands of tiny squares in float would lose
    // precision.
    double sum = 0;
    for (const float sample : samples.first(static_cast<std::size_t>(count))) {
        const float square = sample * sample;
        sum += square;
    }
    return std::sqrt(sum / static_cast<double>(count)) >= static_cast<double>(0.003f);
}

// Guards against tokens invented by a retry with an altered length. At least two tokens and a mean
// confidence of 0.7 are needed: 0.9 and 0.6 average 0.75 and pass, 0.8 and 0.5 average 0.65 and do
// not.
bool AsrManager::recoveryIsCredible(const TdtHypothesis& hypothesis) {
    if (hypothesis.ySequence.size() < 2 || hypothesis.tokenConfidences.empty()) {
        return false;
    }
    float sum = 0;
    for (const float confidence : hypothesis.tokenConfidences) {
        sum += confidence;
    }
    return sum / static_cast<float>(hypothesis.tokenConfidences.size()) >= 0.7f;
}

// The mean token confidence, held between the minimum and maximum constants. An empty
// transcription gets the minimum; confidences that are missing or do not match the token count
// give a neutral 0.5 and a warning.
float AsrManager::calculateConfidence(std::size_t tokenCount, bool isEmpty,
                                      std::span<const float> tokenConfidences) const {
    if (isEmpty) {
        return ASRConstants::minConfidence;
    }
    if (tokenConfidences.empty() || tokenConfidences.size() != tokenCount) {
        logger_.warning("Expected token confidences but got none - this should not happen");
        return 0.5f;
    }
    const float sum = std::accumulate(tokenConfidences.begin(), tokenConfidences.end(), 0.0f);
    const float mean = sum / static_cast<float>(tokenConfidences.size());
    return std::max(std::min(mean, ASRConstants::maxConfidence), ASRConstants::minConfidence);
}

std::vector<TokenTiming> AsrManager::createTokenTimings(std::span<const int> tokenIds,
                                                        std::span<const std::int64_t> timestamps,
                                                        std::span<const float> confidences,
                                                        std::span<const std::int64_t> tokenDurations) const {
    // Held in a local so that the vocabulary stays alive while the builder uses it, and so that
    // the emission delay comes from the joint model of the same set.
    const Loaded models = loaded();
    return TokenTimingBuilder(*models.vocabulary, defaultEmissionDelay(models.joint))
        .timings(tokenIds, timestamps, confidences, tokenDurations);
}

} // namespace sonqua
