#include "Core/Dictation/Engine/SpeechEngine.h"

#include <mutex>
#include <utility>

#include "Core/Dictation/Engine/ModelStore.h"

namespace tamsel {

struct SpeechEngine::State {
    std::mutex mutex;
    Inference injectedInference;
    Readiness currentReadiness;
    std::vector<platform::AsyncStream<Readiness>::Continuation> readinessContinuations;

    void publish(const Readiness& readiness) {
        std::lock_guard lock(mutex);
        if (currentReadiness == readiness) {
            return;
        }
        currentReadiness = readiness;
        for (const auto& continuation : readinessContinuations) {
            continuation.yield(readiness);
        }
    }
};

SpeechEngine::Error SpeechEngine::Error::notReady() {
    return Error("The speech model is not ready.");
}

SpeechEngine& SpeechEngine::shared() {
    // Lives as long as the process.
    static SpeechEngine* const engine = new SpeechEngine();
    return *engine;
}

SpeechEngine::SpeechEngine() : state_(std::make_unique<State>()) {
    ModelStore::configure();
}

SpeechEngine::SpeechEngine(Inference inference) : state_(std::make_unique<State>()) {
    state_->injectedInference = std::move(inference);
}

SpeechEngine::~SpeechEngine() {
    std::lock_guard lock(state_->mutex);
    for (const auto& continuation : state_->readinessContinuations) {
        continuation.finish();
    }
}

platform::AsyncStream<SpeechEngine::Readiness> SpeechEngine::readiness() {
    auto [stream, continuation] = platform::AsyncStream<Readiness>::makeStream();
    std::lock_guard lock(state_->mutex);
    continuation.yield(state_->currentReadiness);
    state_->readinessContinuations.push_back(std::move(continuation));
    return std::move(stream);
}

SpeechEngine::VocabularyReadiness SpeechEngine::vocabularyReadiness() {
    return VocabularyReadiness::disabled;
}

void SpeechEngine::updateVocabulary(std::vector<VocabularyEntry>) {}

void SpeechEngine::ensureReady() {
    if (!state_->injectedInference) {
        throw Error::notReady();
    }
    state_->publish(Readiness::Ready{});
}

Transcription SpeechEngine::transcribe(std::vector<float> samples, Priority) {
    ensureReady();
    return state_->injectedInference(samples);
}

std::size_t SpeechEngine::backgroundRoomWaiterCount() {
    return 0;
}

std::size_t SpeechEngine::admittedBackgroundRequestCount() {
    return 0;
}

} // namespace tamsel
