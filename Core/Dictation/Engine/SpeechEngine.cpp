#include "Core/Dictation/Engine/SpeechEngine.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "Core/Dictation/Engine/Internal/SpeechEngineState.h"
#include "Core/Dictation/Engine/ModelStore.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Manager/ASRConfig.h"
#include "Sonqua/ASR/Manager/AsrTranscription.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"

namespace tamsel {

SpeechEngine::Error SpeechEngine::Error::notReady() {
    return Error("The speech model is not ready.");
}

SpeechEngine::ModelAccess SpeechEngine::ModelAccess::standard() {
    return ModelAccess{
        .prepareSpeechCache =
            [](const std::filesystem::path& modelsDirectory,
               const sonqua::DownloadProgressHandler& progressHandler,
               const sonqua::DownloadContext& context) {
                return ModelStore::prepareSpeechCache(modelsDirectory, progressHandler, context);
            },
        .loadVocabularyModels =
            [](const sonqua::DownloadContext& context) { return ModelStore::loadVocabularyModels(context); },
        .makeBooster =
            [](const std::vector<VocabularyEntry>& entries, const sonqua::CtcModels& models) {
                return std::make_shared<const VocabularyBooster>(entries, models);
            },
    };
}

SpeechEngine::State::State(Inference inference, ModelAccess work)
    : injectedInference(std::move(inference)), modelAccess(std::move(work)) {}

SpeechEngine& SpeechEngine::shared() {
    // Lives as long as the process.
    static SpeechEngine* const engine = new SpeechEngine();
    return *engine;
}

SpeechEngine::SpeechEngine() : SpeechEngine(ModelAccess::standard()) {}

SpeechEngine::SpeechEngine(ModelAccess modelAccess) {
    // Before anything of this engine can reach the hub.
    ModelStore::configure();
    state_ = std::make_unique<State>(nullptr, std::move(modelAccess));
}

SpeechEngine::SpeechEngine(Inference inference)
    : state_(std::make_unique<State>(std::move(inference), ModelAccess{})) {}

SpeechEngine::~SpeechEngine() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
        state_->lifetime.request_stop();
        if (state_->vocabularyModelPreparation) {
            state_->vocabularyModelPreparation->request_stop();
        }
        for (const auto& continuation : state_->readinessContinuations) {
            continuation.finish();
        }
    }
    state_->threads.waitForAll();
}

void SpeechEngine::State::setReadiness(const Readiness& readiness) {
    if (currentReadiness == readiness) {
        return;
    }
    currentReadiness = readiness;
    for (const auto& continuation : readinessContinuations) {
        continuation.yield(readiness);
    }
}

void SpeechEngine::State::start(Job job) {
    if (job) {
        threads.run(std::move(job));
    }
}

platform::AsyncStream<SpeechEngine::Readiness> SpeechEngine::readiness() {
    auto [stream, continuation] = platform::AsyncStream<Readiness>::makeStream();
    std::lock_guard lock(state_->mutex);
    continuation.yield(state_->currentReadiness);
    if (state_->closing) {
        continuation.finish();
    } else {
        state_->readinessContinuations.push_back(std::move(continuation));
    }
    return std::move(stream);
}

void SpeechEngine::ensureReady() {
    std::shared_ptr<State::ManagerResult> preparation;
    bool started = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->manager || state_->injectedInference) {
            state_->setReadiness(Readiness::Ready{});
            return;
        }
        if (!state_->preparation) {
            state_->setReadiness(Readiness::Downloading{0.0});
            state_->preparation = std::make_shared<State::ManagerResult>();
            started = true;
        }
        preparation = state_->preparation;
    }
    if (started) {
        // The preparation settles the engine's state itself, so that a caller who stops waiting
        // changes nothing about it.
        state_->start([state = state_.get(), preparation] { state->runPreparation(preparation); });
    }
    preparation->wait();
}

void SpeechEngine::State::runPreparation(const std::shared_ptr<ManagerResult>& result) {
    const sonqua::DownloadContext context{.stop = lifetime.get_token()};
    try {
        const std::filesystem::path modelsRoot = sonqua::MLModelConfigurationUtils::defaultModelsDirectory();
        ModelStore::configure();
        const std::filesystem::path folder = modelAccess.prepareSpeechCache(
            modelsRoot,
            [this](const sonqua::DownloadProgress& progress) { reportProgress(progress.fractionCompleted); },
            context);
        {
            std::lock_guard lock(mutex);
            setReadiness(Readiness::Warming{});
        }
        const sonqua::AsrModels models =
            sonqua::AsrModelsLoader::load(folder, std::nullopt, sonqua::AsrModelVersion::ultra,
                                          sonqua::ParakeetEncoderPrecision::int8, std::nullopt, {}, context);
        auto recognizer =
            std::make_shared<sonqua::AsrManager>(sonqua::ASRConfig::defaultConfig(), std::nullopt);
        recognizer->loadModels(models);
        // One second of silence, so that the first real recognition does not run cold.
        sonqua::TdtDecoderState decoderState =
            sonqua::TdtDecoderState::make(static_cast<std::size_t>(recognizer->decoderLayerCount()));
        sonqua::AsrTranscription::transcribe(*recognizer, std::vector<float>(16000, 0.0f), decoderState,
                                             std::nullopt, lifetime.get_token());
        {
            std::lock_guard lock(mutex);
            manager = recognizer;
            preparation = nullptr;
            setReadiness(Readiness::Ready{});
        }
        result->deliver(std::move(recognizer));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        {
            std::lock_guard lock(mutex);
            preparation = nullptr;
            setReadiness(Readiness::Failed{sonqua::localizedDescription(error)});
        }
        result->fail(error);
    }
}

// Reports come from the download threads, late or out of order; the published fraction never goes
// back, and nothing is published once the download phase is over.
void SpeechEngine::State::reportProgress(double fraction) {
    std::lock_guard lock(mutex);
    if (const auto* downloading = currentReadiness.get<Readiness::Downloading>()) {
        setReadiness(Readiness::Downloading{std::max(fraction, downloading->fraction)});
    }
}

} // namespace tamsel
