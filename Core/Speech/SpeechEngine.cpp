#include "Core/Speech/SpeechEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Model/DecodingError.h"
#include "Core/Model/JSONFields.h"
#include "Core/Speech/BoostedWordTimings.h"
#include "Core/Speech/Internal/SpeechEngineState.h"
#include "Core/Speech/ModelStore.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Foundation/RawValues.h"
#include "Sonqua/ASR/Decoding/ASRConfig.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"

namespace tamsel {

namespace {

// In the order of SpeechEngine::Readiness::Value.
constexpr std::array<std::string_view, 5> readinessCaseNames{"missing", "downloading", "warming", "ready",
                                                             "failed"};

constexpr std::array<std::pair<SpeechEngine::VocabularyReadiness::Case, std::string_view>, 5>
    vocabularyReadinessNames{{
        {SpeechEngine::VocabularyReadiness::disabled, "disabled"},
        {SpeechEngine::VocabularyReadiness::loadingModel, "loadingModel"},
        {SpeechEngine::VocabularyReadiness::loadingSession, "loadingSession"},
        {SpeechEngine::VocabularyReadiness::ready, "ready"},
        {SpeechEngine::VocabularyReadiness::failed, "failed"},
    }};

const nlohmann::json& readinessPayload(const nlohmann::json& payload, std::string_view caseName) {
    if (!payload.is_object()) {
        throw DecodingError("\"" + std::string(caseName) + "\" is not an object");
    }
    return payload;
}

double requireFraction(const nlohmann::json& fields) {
    const nlohmann::json& value = json_fields::require(fields, "_0");
    if (!value.is_number()) {
        throw DecodingError("\"_0\" is not a number");
    }
    return value.get<double>();
}

SpeechEngine::Readiness decodedReadiness(std::string_view caseName, const nlohmann::json& payload) {
    const nlohmann::json& fields = readinessPayload(payload, caseName);
    if (caseName == "missing") {
        return SpeechEngine::Readiness::Missing{};
    }
    if (caseName == "downloading") {
        return SpeechEngine::Readiness::Downloading{requireFraction(fields)};
    }
    if (caseName == "warming") {
        return SpeechEngine::Readiness::Warming{};
    }
    if (caseName == "ready") {
        return SpeechEngine::Readiness::Ready{};
    }
    return SpeechEngine::Readiness::Failed{json_fields::requireString(fields, "_0")};
}

} // namespace

SpeechEngine::Error SpeechEngine::Error::notReady() {
    return Error("The speech model is not ready.");
}

SpeechEngine::ModelAccess SpeechEngine::ModelAccess::standard() {
    ModelAccess access{
        .requireRuntime = [] { ModelStore::requireModelRuntime(); },
        .prepareSpeechCache =
            [](const std::filesystem::path& modelsDirectory,
               const sonqua::DownloadProgressHandler& progressHandler,
               const sonqua::DownloadContext& context) {
                return ModelStore::prepareSpeechCache(modelsDirectory, progressHandler, context);
            },
        .loadVocabularyModels =
            [](const sonqua::DownloadProgressHandler& progressHandler,
               const sonqua::DownloadContext& context) {
                return ModelStore::loadVocabularyModels(progressHandler, context);
            },
        .makeBooster =
            [](const std::vector<VocabularyEntry>& entries, const sonqua::CtcModels& models) {
                return std::make_shared<const VocabularyBooster>(entries, models);
            },
    };
    if (!ModelStore::hasVocabularyModels()) {
        access.loadVocabularyModels = nullptr;
    }
    return access;
}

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
    close();
}

void SpeechEngine::close() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
        state_->lifetime.request_stop();
        if (state_->vocabularyModelPreparation) {
            state_->vocabularyModelPreparation->request_stop();
        }
        state_->readiness.finishAll();
        state_->keywordModel.finishAll();
    }
    state_->threads.waitForAll();
}

platform::AsyncStream<SpeechEngine::Readiness> SpeechEngine::readiness() {
    std::lock_guard lock(state_->mutex);
    return state_->readiness.follow();
}

platform::AsyncStream<ModelDownloadNotice> SpeechEngine::keywordModelDownload() {
    std::lock_guard lock(state_->mutex);
    return state_->keywordModel.follow();
}

void SpeechEngine::ensureReady() {
    std::shared_ptr<State::ManagerResult> preparation;
    bool started = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->manager || state_->injectedInference) {
            // Ready already says what the preparation found (the full-precision setting's fate, say).
            if (!state_->readiness.value().get<Readiness::Ready>()) {
                state_->readiness.set(Readiness::Ready{});
            }
            return;
        }
        if (state_->closing) {
            throw platform::CancellationError();
        }
        if (!state_->preparation) {
            state_->readiness.set(Readiness::Downloading{0.0});
            state_->progressPacing.restart(0.0, std::chrono::steady_clock::now());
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

std::string_view SpeechEngine::Readiness::caseName() const {
    return readinessCaseNames[value_.index()];
}

std::optional<SpeechEngine::VocabularyReadiness>
SpeechEngine::VocabularyReadiness::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<VocabularyReadiness>(vocabularyReadinessNames, rawValue);
}

std::string_view SpeechEngine::VocabularyReadiness::rawValue() const {
    return platform::raw_values::nameOf(vocabularyReadinessNames, value_);
}

void to_json(nlohmann::ordered_json& json, const SpeechEngine::Readiness& readiness) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    if (const auto* downloading = readiness.get<SpeechEngine::Readiness::Downloading>()) {
        payload["_0"] = downloading->fraction;
    } else if (const auto* failed = readiness.get<SpeechEngine::Readiness::Failed>()) {
        payload["_0"] = failed->message;
    }
    json = nlohmann::ordered_json::object();
    json[std::string(readiness.caseName())] = std::move(payload);
}

// Members that name no case are ignored; exactly one case name must be there.
void from_json(const nlohmann::json& json, SpeechEngine::Readiness& readiness) {
    if (!json.is_object()) {
        throw DecodingError("a readiness is an object");
    }
    std::optional<std::string_view> found;
    for (std::string_view name : readinessCaseNames) {
        if (json.contains(name)) {
            if (found) {
                throw DecodingError("Invalid number of keys found, expected one.");
            }
            found = name;
        }
    }
    if (!found) {
        throw DecodingError("Invalid number of keys found, expected one.");
    }
    readiness = decodedReadiness(*found, json.at(std::string(*found)));
}

void to_json(nlohmann::ordered_json& json, SpeechEngine::VocabularyReadiness readiness) {
    json = readiness.rawValue();
}

void from_json(const nlohmann::json& json, SpeechEngine::VocabularyReadiness& readiness) {
    readiness = json_fields::rawValue<SpeechEngine::VocabularyReadiness>(json, "vocabulary readiness");
}

Transcription SpeechEngine::transcribe(std::vector<float> samples, Priority priority) {
    bool prepared = false;
    {
        std::lock_guard lock(state_->mutex);
        prepared = state_->injectedInference || state_->manager;
    }
    if (!prepared) {
        ensureReady();
    }
    auto request = std::make_shared<State::Request>(std::move(samples), priority);
    bool startWorker = false;
    {
        std::unique_lock lock(state_->mutex);
        if (priority == Priority::background) {
            // A waiter let in finds the room taken again when a newcomer was quicker: it queues anew.
            while (state_->backgroundRequestCount >= maxAdmittedBackgroundRequests) {
                auto waiter = std::make_shared<State::BackgroundWaiter>();
                state_->backgroundWaiters.push_back(waiter);
                state_->backgroundRoom.wait(lock, [&] { return waiter->resumed; });
            }
            ++state_->backgroundRequestCount;
            state_->background.push_back(request);
        } else {
            state_->interactive.push_back(request);
        }
        startWorker = !state_->workerRunning;
        state_->workerRunning = true;
    }
    if (startWorker) {
        state_->start([state = state_.get()] { state->runWorker(); });
    }
    return *request->result.wait();
}

std::size_t SpeechEngine::backgroundRoomWaiterCount() {
    std::lock_guard lock(state_->mutex);
    return state_->backgroundWaiters.size();
}

std::size_t SpeechEngine::admittedBackgroundRequestCount() {
    std::lock_guard lock(state_->mutex);
    return state_->backgroundRequestCount;
}

SpeechEngine::VocabularyReadiness SpeechEngine::vocabularyReadiness() {
    std::lock_guard lock(state_->mutex);
    return state_->vocabularyReadinessLocked();
}

void SpeechEngine::updateVocabulary(std::vector<VocabularyEntry> entries) {
    State::Job job;
    {
        std::lock_guard lock(state_->mutex);
        ++state_->vocabularyGeneration;
        state_->vocabularyEntries = std::move(entries);
        // Recognitions stop boosting at once.
        state_->vocabularyBooster = nullptr;
        if (state_->vocabularyEntries.empty()) {
            // A build still running is left to finish; its result is found stale.
            ++state_->vocabularyModelGeneration;
            if (state_->vocabularyModelPreparation) {
                state_->vocabularyModelPreparation->request_stop();
                state_->vocabularyModelPreparation = nullptr;
            }
            state_->vocabularyModels.reset();
            state_->keywordModel.set({});
            if (!state_->injectedInference && state_->modelAccess.loadVocabularyModels) {
                state_->logger.info("vocabulary boosting off: no vocabulary terms");
            }
            return;
        }
        if (state_->injectedInference || !state_->modelAccess.loadVocabularyModels) {
            return;
        }
        if (state_->vocabularyModels) {
            job = state_->prepareVocabularyBoosterLocked(*state_->vocabularyModels, state_->vocabularyEntries,
                                                         state_->vocabularyGeneration);
        } else {
            // A load under way will use the list current when it finishes.
            job = state_->startMissingModelLoadLocked();
        }
    }
    state_->start(std::move(job));
}

void SpeechEngine::retryKeywordModel() {
    State::Job job;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closing || state_->injectedInference || !state_->modelAccess.loadVocabularyModels ||
            state_->vocabularyEntries.empty()) {
            return;
        }
        job = state_->startMissingModelLoadLocked();
    }
    state_->start(std::move(job));
}

std::optional<std::vector<Word>> SpeechEngine::boostedWords(const std::vector<Word>& words,
                                                            std::string_view text) {
    return BoostedWordTimings::align(words, text);
}

} // namespace tamsel
