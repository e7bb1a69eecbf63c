/*
 * Carries the engine's public calls over to one state object, whose mutex guards its flags, queues
 * and streams. Each call decides under the lock what has to happen, then starts jobs and waits for
 * results outside it, so that the jobs can take the lock themselves. Callers of the preparation
 * and of a recognition wait on a shared result that a job fills. Jobs hold a bare pointer to the
 * state, which is why close() has to wait for them before the state goes away.
 */
#include "Core/Speech/SpeechEngine.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "Core/Speech/BoostedWordTimings.h"
#include "Core/Speech/Internal/SpeechEngineState.h"
#include "Core/Speech/ModelStore.h"
#include "Platform/Foundation/CancellationError.h"

namespace tamsel {

// No destructor runs for this engine at exit, so its threads end early only through an explicit
// close().
SpeechEngine& SpeechEngine::shared() {
    // Lives as long as the process.
    static SpeechEngine* const engine = new SpeechEngine();
    return *engine;
}

SpeechEngine::SpeechEngine() : SpeechEngine(SpeechModelAccess::standard()) {}

SpeechEngine::SpeechEngine(SpeechModelAccess modelAccess) {
    // Before anything of this engine can reach the hub.
    ModelStore::configure();
    state_ = std::make_unique<SpeechEngineState>(nullptr, std::move(modelAccess));
}

SpeechEngine::SpeechEngine(SpeechInference inference)
    : state_(std::make_unique<SpeechEngineState>(std::move(inference), SpeechModelAccess{})) {}

SpeechEngine::~SpeechEngine() {
    close();
}

// The closing flag and the stop are set in one locked step, so no new preparation slips in
// between. The lock is released before the wait, since jobs need it to settle their results. The
// destructor calls this again after an explicit close(), so each step has to bear repeating.
void SpeechEngine::close() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
        state_->lifetime.request_stop();
        // The keyword model's load has a stop source of its own, because updateVocabulary()
        // cancels it alone when the list becomes empty.
        if (state_->vocabularyModelPreparation) {
            state_->vocabularyModelPreparation->request_stop();
        }
        state_->readiness.finishAll();
        state_->keywordModel.finishAll();
    }
    state_->threads.waitForAll();
}

platform::AsyncStream<SpeechReadiness> SpeechEngine::readiness() {
    std::lock_guard lock(state_->mutex);
    return state_->readiness.follow();
}

platform::AsyncStream<ModelDownloadNotice> SpeechEngine::keywordModelDownload() {
    std::lock_guard lock(state_->mutex);
    return state_->keywordModel.follow();
}

void SpeechEngine::ensureReady() {
    prepare(true);
}

void SpeechEngine::joinPreparation() {
    prepare(false);
}

// The first caller creates the shared result under the lock, later ones pick up the same pointer,
// and only the creator starts the job.
void SpeechEngine::prepare(bool againAfterFailure) {
    std::shared_ptr<SpeechEngineState::ManagerResult> preparation;
    bool started = false;
    {
        std::lock_guard lock(state_->mutex);
        // Tested before the closing flag, so an engine that has its recognizer still answers as
        // ready while it closes.
        if (state_->manager || state_->injectedInference) {
            // Ready already says what the preparation found (the full-precision setting's fate, say).
            if (!state_->readiness.value().get<SpeechReadiness::Ready>()) {
                state_->readiness.set(SpeechReadiness::Ready{});
            }
            return;
        }
        if (state_->closing) {
            throw platform::CancellationError();
        }
        // A kept failure counts only when nothing is running: a preparation under way is joined
        // whichever call came in.
        if (!state_->preparation && !againAfterFailure && state_->lastFailure) {
            std::rethrow_exception(state_->lastFailure);
        }
        if (!state_->preparation) {
            state_->readiness.set(SpeechReadiness::Downloading{0.0});
            // Pacing starts from the same 0.0 that was just published, so the next fraction goes
            // out 100 ms later at the earliest, unless it is the whole.
            state_->progressPacing.restart(0.0, std::chrono::steady_clock::now());
            state_->preparation = std::make_shared<SpeechEngineState::ManagerResult>();
            started = true;
        }
        // The local copy keeps the result alive for this caller even if the state lets go of its
        // own pointer.
        preparation = state_->preparation;
    }
    if (started) {
        // The preparation settles the engine's state itself, so that a caller who stops waiting
        // changes nothing about it.
        state_->start([state = state_.get(), preparation] { state->runPreparation(preparation); });
    }
    preparation->wait();
}

// The calling thread only queues the request and waits; the recognition itself runs in the worker.
Transcription SpeechEngine::transcribe(std::vector<float> samples, SpeechPriority priority) {
    bool prepared = false;
    {
        std::lock_guard lock(state_->mutex);
        prepared = state_->injectedInference || state_->manager;
    }
    if (!prepared) {
        ensureReady();
    }
    auto request = std::make_shared<SpeechEngineState::Request>(std::move(samples), priority);
    bool startWorker = false;
    {
        std::unique_lock lock(state_->mutex);
        if (priority == SpeechPriority::background) {
            // A waiter let in finds the room taken again when a newcomer was quicker: it queues anew.
            while (state_->backgroundRequestCount >= maxAdmittedBackgroundRequests) {
                auto waiter = std::make_shared<SpeechEngineState::BackgroundWaiter>();
                state_->backgroundWaiters.push_back(waiter);
                // The waiter's own flag lets the caller go on, not the wake-up, so a spurious wake
                // or one meant for another waiter sends it back to sleep.
                state_->backgroundRoom.wait(lock, [&] { return waiter->resumed; });
            }
            // Counted under the same lock as the test above, so two callers cannot both take the
            // eighth place.
            ++state_->backgroundRequestCount;
            state_->background.push_back(request);
        } else {
            // Interactive requests skip the admission limit and so never wait for background room.
            state_->interactive.push_back(request);
        }
        // The flag is claimed under the lock, before the thread exists; otherwise two callers
        // arriving together could each start a worker and two recognitions would run at once.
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

VocabularyReadiness SpeechEngine::vocabularyReadiness() {
    std::lock_guard lock(state_->mutex);
    return state_->vocabularyReadinessLocked();
}

void SpeechEngine::updateVocabulary(std::vector<VocabularyEntry> entries) {
    SpeechEngineState::Job job;
    {
        std::lock_guard lock(state_->mutex);
        // Marks results made for an older list: if list A was generation 4 and list B is 5, a
        // booster finished late for A still carries 4 and does not match.
        ++state_->vocabularyGeneration;
        state_->vocabularyEntries = std::move(entries);
        // Recognitions stop boosting at once.
        state_->vocabularyBooster = nullptr;
        if (state_->vocabularyEntries.empty()) {
            // A build still running is left to finish; its result is found stale.
            ++state_->vocabularyModelGeneration;
            // A stop request can come too late to keep a load from finishing, so the model
            // generation is moved on as well.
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
            // With the models in memory, only the booster is made anew for the new list; nothing
            // is fetched.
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
    SpeechEngineState::Job job;
    {
        std::lock_guard lock(state_->mutex);
        // An empty list has nothing to boost, so a retry fetches no model for it.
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
