#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "Core/Model/Transcription.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Speech/ModelDownloadNotice.h"
#include "Core/Speech/ProgressPacing.h"
#include "Core/Speech/SpeechInference.h"
#include "Core/Speech/SpeechModelAccess.h"
#include "Core/Speech/SpeechPriority.h"
#include "Core/Speech/SpeechReadiness.h"
#include "Core/Speech/VocabularyBooster.h"
#include "Core/Speech/VocabularyReadiness.h"
#include "Platform/Concurrency/FollowedValue.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Log/Logger.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Vocabulary/CtcModels.h"

namespace tamsel {

// Everything the speech engine keeps, guarded by `mutex`. Work that waits (preparation, recognition,
// model loads, booster builds) runs on `threads` without the lock and takes it again only to hand its
// result back, checking first that the result is still wanted.
struct SpeechEngineState {
    using ManagerResult = platform::OneShot<std::shared_ptr<sonqua::AsrManager>>;

    // One queued recognition, answered exactly once by the worker.
    struct Request {
        std::vector<float> samples;
        SpeechPriority priority;
        platform::OneShot<Transcription> result;
    };

    // A background caller waiting for admission; set when the worker lets it try again.
    struct BackgroundWaiter {
        bool resumed = false;
    };

    SpeechEngineState(SpeechInference inference, SpeechModelAccess work);

    // Readiness and preparation.
    void runPreparation(const std::shared_ptr<ManagerResult>& preparation);
    void reportProgress(double fraction);
    void publishHeldBackProgressLocked();

    // Prioritized recognition.
    void runWorker();
    Transcription infer(const std::vector<float>& samples);
    // The CTC pass of the installed booster over `samples`, started on a thread of its own so that it
    // runs while the recognizer decodes them; nothing without a booster.
    struct BoostingPass;
    std::shared_ptr<BoostingPass> startBoosting(const std::vector<float>& samples);
    Transcription boosted(Transcription plain, const std::vector<sonqua::TokenTiming>& tokenTimings,
                          const std::shared_ptr<BoostingPass>& pass);

    // Vocabulary; the *Locked steps run with the lock held and return the work to start after it.
    using Job = std::function<void()>;
    // Loads the keyword model unless it is loaded or a load is under way: the first list with terms, or
    // one after a failure.
    Job startMissingModelLoadLocked();
    Job prepareVocabularyBoosterLocked(const sonqua::CtcModels& models,
                                       const std::vector<VocabularyEntry>& entries, std::int64_t generation);
    void reportKeywordProgress(double fraction, std::int64_t generation);
    void vocabularyModelsReady(sonqua::CtcModels models, std::int64_t generation);
    void vocabularyModelsFailed(const std::exception_ptr& error, std::int64_t generation);
    void vocabularyBoosterReady(std::shared_ptr<const VocabularyBooster> booster, std::int64_t generation);
    void vocabularyBoosterFailed(const std::exception_ptr& error, std::int64_t generation);
    VocabularyReadiness vocabularyReadinessLocked() const;
    // Starts the job (if any) on a thread of its own; never called with the lock held.
    void start(Job job);

    const SpeechInference injectedInference;
    const SpeechModelAccess modelAccess;
    const platform::Logger logger{"com.tamselvoice", "speech"};

    std::mutex mutex;
    // Ends downloads and recognitions when the engine goes away.
    std::stop_source lifetime;
    bool closing = false;

    std::vector<VocabularyEntry> vocabularyEntries;
    std::int64_t vocabularyGeneration = 0;
    std::optional<sonqua::CtcModels> vocabularyModels;
    // The running model load's cancellation.
    std::shared_ptr<std::stop_source> vocabularyModelPreparation;
    std::int64_t vocabularyModelGeneration = 0;
    // The keyword model's download as the Vocabulary page shows it, paced as the recognizer's is.
    ProgressPacing keywordPacing;
    platform::FollowedValue<ModelDownloadNotice> keywordModel;
    // Keyword model loads that failed since the last that succeeded, which the wait after a hub's answer
    // grows with.
    int failedKeywordLoads = 0;
    std::shared_ptr<const VocabularyBooster> vocabularyBooster;
    bool vocabularyBoosterPreparation = false;

    std::shared_ptr<sonqua::AsrManager> manager;
    std::shared_ptr<ManagerResult> preparation;
    // Preparations that failed since the last that succeeded: a failed retry says it tried again.
    int failedPreparations = 0;
    // The last preparation's error, until one succeeds.
    std::exception_ptr lastFailure;
    // Download progress as it reaches the main thread; the largest fraction held back is published when the
    // download ends.
    ProgressPacing progressPacing;
    platform::FollowedValue<SpeechReadiness> readiness;

    std::deque<std::shared_ptr<Request>> interactive;
    std::deque<std::shared_ptr<Request>> background;
    std::size_t backgroundRequestCount = 0;
    std::deque<std::shared_ptr<BackgroundWaiter>> backgroundWaiters;
    std::condition_variable backgroundRoom;
    bool workerRunning = false;

    // Last: its destruction waits for every thread while the fields above still exist.
    platform::HelperThreads threads;
};

} // namespace tamsel
