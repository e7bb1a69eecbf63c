#include "Sonqua/ASR/Manager/AsrManager.h"

#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/ML/MLArrayCache.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

std::shared_ptr<const std::unordered_set<int>> defaultPunctuationIds() {
    return std::make_shared<const std::unordered_set<int>>(ASRConstants::punctuationTokens.begin(),
                                                           ASRConstants::punctuationTokens.end());
}

} // namespace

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

void AsrManager::install(const AsrModels& models) {
    auto vocabulary = std::make_shared<const Vocabulary>(models.vocabulary);
    auto punctuation =
        std::make_shared<const std::unordered_set<int>>(ASRConstants::punctuationTokenIds(*vocabulary));
    std::lock_guard guard(mutex_);
    asrModels_ = models;
    preprocessorModel_ = models.preprocessor;
    encoderModel_ = models.encoder;
    decoderModel_ = models.decoder;
    jointModel_ = models.joint;
    vocabulary_ = std::move(vocabulary);
    punctuationTokenIds_ = std::move(punctuation);
}

void AsrManager::loadModels(const AsrModels& models) {
    logger_.info("Loading AsrManager with provided models");
    install(models);
    logger_.info("AsrManager loaded successfully with provided models");
}

AsrManager::Loaded AsrManager::loaded() const {
    std::lock_guard guard(mutex_);
    return {asrModels_ ? std::optional(asrModels_->version) : std::nullopt,
            preprocessorModel_,
            encoderModel_,
            decoderModel_,
            jointModel_,
            vocabulary_,
            punctuationTokenIds_};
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
    return version ? version->decoderLayers() : 2;
}

std::optional<AsrModelVersion> AsrManager::modelVersion() const {
    std::lock_guard guard(mutex_);
    return asrModels_ ? std::optional(asrModels_->version) : std::nullopt;
}

std::int64_t AsrManager::parallelChunkConcurrency() const {
    return std::max<std::int64_t>(config_.parallelChunkConcurrency, 1);
}

bool AsrManager::melChunkContext() const {
    if (config_.melChunkContextOverride) {
        return *config_.melChunkContextOverride;
    }
    const auto version = modelVersion();
    return !(version && version->isV3Family());
}

Vocabulary AsrManager::vocabulary() const {
    std::lock_guard guard(mutex_);
    return *vocabulary_;
}

std::unordered_set<int> AsrManager::punctuationTokenIds() const {
    std::lock_guard guard(mutex_);
    return *punctuationTokenIds_;
}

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
    sharedMLArrayCache().clear();
}

void AsrManager::cleanup() {
    {
        std::lock_guard guard(mutex_);
        asrModels_.reset();
        preprocessorModel_.reset();
        encoderModel_.reset();
        decoderModel_.reset();
        jointModel_.reset();
    }
    sharedMLArrayCache().clear();
    logger_.info("AsrManager resources cleaned up");
}

DictionaryFeatureProvider
AsrManager::preparePreprocessorInput(std::span<const float> samples,
                                     std::optional<std::int64_t> actualLength) const {
    auto audio = sharedMLArrayCache().getArray({1, samples.size()}, MultiArrayDataType::float32);
    // The single row is contiguous whatever padding its layout has.
    std::copy(samples.begin(), samples.end(), audio->data<float>());
    auto length = createScalarArray(actualLength.value_or(static_cast<std::int64_t>(samples.size())), {1},
                                    MultiArrayDataType::int32);
    return createFeatureProvider({{"audio_signal", std::move(audio)}, {"audio_length", std::move(length)}});
}

std::shared_ptr<MultiArray> AsrManager::createScalarArray(std::int64_t value, std::vector<std::size_t> shape,
                                                          MultiArrayDataType dataType) {
    auto array = MultiArray::make(std::move(shape), dataType);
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

} // namespace sonqua
