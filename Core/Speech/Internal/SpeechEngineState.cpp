/*
 * Brings the recognizer up, runs queued recognitions one at a time and, when a vocabulary booster
 * is installed, lets it rewrite the result. runPreparation installs `manager`; runWorker passes
 * each request's samples to infer, which runs the booster's pass alongside the recognizer and
 * joins the two in boosted. The vocabulary side is a chain of jobs, model load and then booster
 * build, whose closing steps take the lock, compare generation numbers and may start the next job.
 * `mutex` is not recursive: the *Locked methods expect it held, and slow work runs without it.
 */
#include "Core/Speech/Internal/SpeechEngineState.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "Core/Speech/BoostedWordTimings.h"
#include "Core/Speech/ModelStore.h"
#include "Core/Speech/SpeechEngineError.h"
#include "Core/Speech/SpeechFailureCause.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Log/LogArgument.h"
#include "Sonqua/ASR/Decoding/ASRConfig.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/ASR/Transcription/AsrTranscription.h"
#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"
#include "Sonqua/Shared/Recognition/WordTiming.h"

namespace tamsel {

using platform::log::pub;

namespace {

// Shorter audio is padded with silence up to 0.3 s before it is recognized.
constexpr std::size_t shortestRecognizedSamples = 4800;

// Seconds to whole milliseconds, halves away from zero, never past the caller's audio.
std::int64_t recognizedMilliseconds(double seconds, std::int64_t audioMs) {
    // Padding can put a token's end behind the real audio: 0.28 s in a clip of 200 ms becomes 200,
    // not 280.
    return std::min(static_cast<std::int64_t>(std::llround(seconds * 1000.0)), audioMs);
}

} // namespace

SpeechEngineState::SpeechEngineState(SpeechInference inference, SpeechModelAccess work)
    : injectedInference(std::move(inference)), modelAccess(std::move(work)) {
    // Reads the members, because both parameters have been moved from by now.
    if (!injectedInference && !modelAccess.loadVocabularyModels) {
        logger.info("vocabulary boosting off: the model set has no CTC model");
    }
}

void SpeechEngineState::start(Job job) {
    // An empty job is the ordinary answer of the *Locked steps when there is nothing to start, so
    // callers pass it on unchecked.
    if (job) {
        threads.run(std::move(job));
    }
}

// Goes from download to warming to ready on a helper thread; an exception on the way ends in the
// one handler below, which records the failure and fails `result`.
void SpeechEngineState::runPreparation(const std::shared_ptr<ManagerResult>& result) {
    const sonqua::DownloadContext context{.stop = lifetime.get_token()};
    try {
        const std::filesystem::path modelsRoot = sonqua::MLModelConfigurationUtils::defaultModelsDirectory();
        ModelStore::configure();
        // A runtime that cannot be opened is said first, not after a download whose files could never run.
        if (modelAccess.requireRuntime) {
            modelAccess.requireRuntime();
        }
        const SpeechCache cache = modelAccess.prepareSpeechCache(
            modelsRoot,
            [this](const sonqua::DownloadProgress& progress) { reportProgress(progress.fractionCompleted); },
            context);
        {
            std::lock_guard lock(mutex);
            // Comes before Warming, because the held-back fraction is published only while the
            // readiness is still Downloading. Doing both under one lock keeps a late report from
            // getting in between.
            publishHeldBackProgressLocked();
            readiness.set(SpeechReadiness::Warming{});
        }
        const sonqua::AsrModels models =
            sonqua::AsrModelsLoader::load(cache.folder, std::nullopt, ModelStore::speechModelVersion(),
                                          sonqua::ParakeetEncoderPrecision::int8, std::nullopt, {}, context);
        auto recognizer =
            std::make_shared<sonqua::AsrManager>(sonqua::ASRConfig::defaultConfig(), std::nullopt);
        recognizer->loadModels(models);
        // One second of silence, so that the first real recognition does not run cold.
        sonqua::TdtDecoderState decoderState =
            sonqua::TdtDecoderState::make(static_cast<std::size_t>(recognizer->decoderLayerCount()));
        // The transcription is discarded, and so is this decoder state: infer makes a new one for
        // each request.
        sonqua::AsrTranscription::transcribe(*recognizer, std::vector<float>(16000, 0.0f), decoderState,
                                             std::nullopt, lifetime.get_token());
        {
            // Manager, counters and readiness change under one lock, so nobody holding it sees
            // Ready without a manager.
            std::lock_guard lock(mutex);
            manager = recognizer;
            preparation = nullptr;
            failedPreparations = 0;
            lastFailure = nullptr;
            readiness.set(SpeechReadiness::Ready{cache.fullPrecisionUnavailable});
        }
        // Delivered last and without the lock: whoever wakes up on the result finds `manager`
        // already installed, and `manager` keeps its own reference although this one is moved
        // away.
        result->deliver(std::move(recognizer));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        {
            std::lock_guard lock(mutex);
            preparation = nullptr;
            lastFailure = error;
            // The count is raised inside this call and notServedWait below reads the raised value,
            // so the order matters: the first failure passes 1 to both.
            std::string message = SpeechFailureCause::afterFailures(
                SpeechFailureCause::describe(error, ModelStore::speechRepository(),
                                             sonqua::MLModelConfigurationUtils::defaultModelsDirectory(),
                                             ModelStore::speechModelBytes(), SpeechFailureCause::speechModel),
                ++failedPreparations);
            const std::optional<std::chrono::seconds> asksAgainIn =
                SpeechFailureCause::notServedWait(error, failedPreparations);
            if (asksAgainIn) {
                message = SpeechFailureCause::asksAgainAt(std::move(message), *asksAgainIn,
                                                          SpeechFailureCause::soonerForSpeech);
            }
            readiness.set(
                SpeechReadiness::Failed{.message = std::move(message),
                                        .downloadFailed = SpeechFailureCause::isDownloadFailure(error),
                                        .asksAgainIn = asksAgainIn});
        }
        // Fails the waiting callers after the Failed state is in place, and outside the lock.
        result->fail(error);
    }
}

// Reports come from the download threads, late or out of order; the published fraction never goes
// back, nothing is published once the download phase is over, and at most one report per interval is.
void SpeechEngineState::reportProgress(double fraction) {
    std::lock_guard lock(mutex);
    if (!readiness.value().get<SpeechReadiness::Downloading>()) {
        return;
    }
    if (const std::optional<double> published =
            progressPacing.report(fraction, std::chrono::steady_clock::now())) {
        readiness.set(SpeechReadiness::Downloading{*published});
    }
}

void SpeechEngineState::publishHeldBackProgressLocked() {
    // Takes the value out even when it is then not published. The caller holds the lock; locking
    // here would deadlock.
    const std::optional<double> heldBack = progressPacing.takeHeldBack();
    if (heldBack && readiness.value().get<SpeechReadiness::Downloading>()) {
        readiness.set(SpeechReadiness::Downloading{*heldBack});
    }
}

// One recognition at a time, the oldest interactive request first; ends when both queues are empty.
void SpeechEngineState::runWorker() {
    // The queue is chosen anew each round, and a running recognition is not interrupted: if an
    // interactive request arrives while the first of two background ones runs, it goes second and
    // the other background one third.
    while (true) {
        std::shared_ptr<Request> request;
        {
            std::lock_guard lock(mutex);
            std::deque<std::shared_ptr<Request>>& queue = !interactive.empty() ? interactive : background;
            if (queue.empty()) {
                // Cleared under the same lock that found both queues empty. A request queued under
                // the lock is therefore either seen by this loop or finds the flag already false,
                // and cannot be stranded.
                workerRunning = false;
                return;
            }
            request = std::move(queue.front());
            queue.pop_front();
        }
        std::optional<Transcription> transcription;
        std::exception_ptr error;
        // An exception belongs to this one request; it is kept for its result and the worker goes
        // on with the next.
        try {
            transcription = infer(request->samples);
        } catch (...) {
            error = std::current_exception();
        }
        if (request->priority == SpeechPriority::background) {
            std::lock_guard lock(mutex);
            // Counted down after the recognition, not when the request leaves the queue, so the
            // count includes the one being run.
            --backgroundRequestCount;
            if (!backgroundWaiters.empty()) {
                // One finished request lets one waiter in, the one that has waited longest. All
                // waiters share one condition variable, so all are notified and each has to look
                // at its own flag; waking a single thread could hit one whose flag is not set.
                backgroundWaiters.front()->resumed = true;
                backgroundWaiters.pop_front();
                backgroundRoom.notify_all();
            }
        }
        // Answered without the lock, so that whatever the answer wakes can take it at once.
        if (error) {
            request->result.fail(error);
        } else {
            request->result.deliver(std::move(*transcription));
        }
    }
}

Transcription SpeechEngineState::infer(const std::vector<float>& samples) {
    if (injectedInference) {
        return injectedInference(samples);
    }
    std::shared_ptr<sonqua::AsrManager> recognizer;
    {
        std::lock_guard lock(mutex);
        // The copy keeps the recognizer alive for this recognition even if the field changes once
        // the lock is released.
        recognizer = manager;
    }
    if (!recognizer) {
        throw SpeechEngineError::notReady();
    }
    sonqua::TdtDecoderState decoderState =
        sonqua::TdtDecoderState::make(static_cast<std::size_t>(recognizer->decoderLayerCount()));
    // Checked after the manager, so empty audio gives an empty transcription only once the
    // recognizer is ready; before that it fails like other audio.
    if (samples.empty()) {
        return {};
    }
    // Starts before the recognizer so that the two overlap, and reads the caller's samples rather
    // than the padded copy made below.
    const std::shared_ptr<BoostingPass> boosting = startBoosting(samples);
    std::vector<float> input = samples;
    if (input.size() < shortestRecognizedSamples) {
        // For example, 3200 samples get 1600 zeros appended.
        input.resize(shortestRecognizedSamples, 0.0f);
    }
    const sonqua::ASRResult result = sonqua::AsrTranscription::transcribe(
        *recognizer, std::move(input), decoderState, std::nullopt, lifetime.get_token());

    // One sample lasts 0.0625 ms, so 3200 samples make 200 ms. The length is the caller's, without
    // the padding, because it caps the word times.
    const auto audioMs =
        static_cast<std::int64_t>(std::llround(static_cast<double>(samples.size()) * 0.0625));
    const std::vector<sonqua::TokenTiming> tokenTimings =
        result.tokenTimings.value_or(std::vector<sonqua::TokenTiming>{});
    Transcription plain{.text = result.text, .words = {}};
    for (const sonqua::WordTiming& timing : sonqua::buildWordTimings(tokenTimings)) {
        plain.words.push_back(Word{.text = timing.word,
                                   .startMs = recognizedMilliseconds(timing.startTime, audioMs),
                                   .endMs = recognizedMilliseconds(timing.endTime, audioMs)});
    }
    return boosted(std::move(plain), tokenTimings, boosting);
}

// The members are destroyed in reverse order, so `task` goes first and its thread is finished
// while the booster, matrix and error it uses still exist. Keep it last.
struct SpeechEngineState::BoostingPass {
    std::shared_ptr<const VocabularyBooster> booster;
    std::int64_t generation = 0;
    VocabularyBooster::LogProbs matrix;
    // An exception from the task's thread, carried over to boosted, which rethrows it inside its
    // own try block.
    std::exception_ptr error;
    std::shared_ptr<platform::Task> task;
};

std::shared_ptr<SpeechEngineState::BoostingPass>
SpeechEngineState::startBoosting(const std::vector<float>& samples) {
    auto pass = std::make_shared<BoostingPass>();
    {
        // Booster and generation are read under one lock so that they belong together; boosted
        // later compares the generation to see whether the list has changed since.
        std::lock_guard lock(mutex);
        pass->booster = vocabularyBooster;
        pass->generation = vocabularyGeneration;
    }
    if (!pass->booster) {
        return nullptr;
    }
    // The pass reads the caller's samples, which outlive it: boosted() waits for it, and so does the
    // pass's own destruction should the recognition throw first.
    pass->task = platform::Task::start([pass = pass.get(), &samples](std::stop_token) {
        // `pass` is a raw pointer here: a shared one would have the pass own a task that in turn
        // owns the pass. What this block writes needs no lock, because boosted reads it after
        // waiting for the task.
        try {
            pass->matrix = pass->booster->logProbs(samples);
        } catch (...) {
            pass->error = std::current_exception();
        }
    });
    return pass;
}

VocabularyReadiness SpeechEngineState::vocabularyReadinessLocked() const {
    // The first state that applies wins, so an installed booster counts as ready even while a
    // build or a model load is running.
    if (injectedInference || !modelAccess.loadVocabularyModels || vocabularyEntries.empty()) {
        return VocabularyReadiness::disabled;
    }
    if (vocabularyBooster) {
        return VocabularyReadiness::ready;
    }
    if (vocabularyBoosterPreparation) {
        return VocabularyReadiness::loadingSession;
    }
    if (vocabularyModelPreparation) {
        return VocabularyReadiness::loadingModel;
    }
    // There are terms, but nothing is installed and nothing is under way, as after a failed load
    // or build.
    return VocabularyReadiness::failed;
}

SpeechEngineState::Job SpeechEngineState::startMissingModelLoadLocked() {
    if (vocabularyModels || vocabularyModelPreparation) {
        return {};
    }
    // Reports and results of an earlier load carry a smaller number and are dropped when they
    // arrive.
    const std::int64_t generation = ++vocabularyModelGeneration;
    auto cancellation = std::make_shared<std::stop_source>();
    // Doubles as the sign that a load is under way. The job holds its own reference, so its token
    // stays usable after the field is cleared.
    vocabularyModelPreparation = cancellation;
    keywordPacing.restart(0.0, std::chrono::steady_clock::now());
    return [this, generation, cancellation] {
        try {
            sonqua::CtcModels models = modelAccess.loadVocabularyModels(
                [this, generation](const sonqua::DownloadProgress& progress) {
                    reportKeywordProgress(progress.fractionCompleted, generation);
                },
                {.stop = cancellation->get_token()});
            // Inside the try block, so an exception from the handover is also treated as a failed
            // load.
            vocabularyModelsReady(std::move(models), generation);
        } catch (...) {
            vocabularyModelsFailed(std::current_exception(), generation);
        }
    };
}

// Reports come from the download threads; a cached model reports none, so its load shows no download. A
// failure stays shown until a retry's download moves.
void SpeechEngineState::reportKeywordProgress(double fraction, std::int64_t generation) {
    std::lock_guard lock(mutex);
    // Without the last check, a report arriving after the load has ended would put a download back
    // over the final notice.
    if (closing || generation != vocabularyModelGeneration || !vocabularyModelPreparation) {
        return;
    }
    if (const std::optional<double> published =
            keywordPacing.report(fraction, std::chrono::steady_clock::now())) {
        keywordModel.set(ModelDownloadNotice{.downloading = *published});
    }
}

void SpeechEngineState::vocabularyModelsReady(sonqua::CtcModels models, std::int64_t generation) {
    Job job;
    {
        std::lock_guard lock(mutex);
        // A load that has been superseded must leave `vocabularyModelPreparation` alone, since by
        // then it stands for the newer load.
        if (closing || generation != vocabularyModelGeneration || vocabularyEntries.empty()) {
            return;
        }
        vocabularyModelPreparation = nullptr;
        failedKeywordLoads = 0;
        // Stored before the build is prepared, because the call below takes the models from this
        // field.
        vocabularyModels = std::move(models);
        keywordModel.set({});
        job = prepareVocabularyBoosterLocked(*vocabularyModels, vocabularyEntries, vocabularyGeneration);
    }
    // Runs after the block has released the lock. The job is empty if an earlier build is still
    // running; that one picks up the current list when it finishes.
    start(std::move(job));
}

void SpeechEngineState::vocabularyModelsFailed(const std::exception_ptr& error, std::int64_t generation) {
    std::lock_guard lock(mutex);
    if (closing || generation != vocabularyModelGeneration) {
        return;
    }
    vocabularyModelPreparation = nullptr;
    // Tried again by the next list with terms, or by retryKeywordModel().
    logger.error("vocabulary boosting model failed: {}", pub(sonqua::localizedDescription(error)));
    std::string cause =
        SpeechFailureCause::describe(error, ModelStore::vocabularyRepository(),
                                     sonqua::MLModelConfigurationUtils::defaultModelsDirectory(),
                                     ModelStore::vocabularyModelBytes(), SpeechFailureCause::vocabularyModel);
    const std::optional<std::chrono::seconds> asksAgainIn =
        SpeechFailureCause::notServedWait(error, ++failedKeywordLoads);
    if (asksAgainIn) {
        cause = SpeechFailureCause::asksAgainAt(std::move(cause), *asksAgainIn,
                                                SpeechFailureCause::soonerForVocabulary);
    }
    // Replaces the whole notice, so a download fraction shown until now disappears with it.
    keywordModel.set(ModelDownloadNotice{.unavailable = std::move(cause), .asksAgainIn = asksAgainIn});
}

// One build at a time: a build for an older list finds itself stale when it finishes and starts the
// build for the list current then.
SpeechEngineState::Job SpeechEngineState::prepareVocabularyBoosterLocked(
    const sonqua::CtcModels& models, const std::vector<VocabularyEntry>& entries, std::int64_t generation) {
    if (vocabularyBoosterPreparation) {
        return {};
    }
    // Raised before the job runs, so the caller must start the job it gets back: if it were
    // dropped, the flag would stay up and block later builds.
    vocabularyBoosterPreparation = true;
    // Models and entries are captured by copy. The references lead to fields guarded by the lock,
    // which may change while the build runs without it.
    return [this, models, entries, generation] {
        try {
            std::shared_ptr<const VocabularyBooster> booster = modelAccess.makeBooster(entries, models);
            vocabularyBoosterReady(std::move(booster), generation);
        } catch (...) {
            vocabularyBoosterFailed(std::current_exception(), generation);
        }
    };
}

void SpeechEngineState::vocabularyBoosterReady(std::shared_ptr<const VocabularyBooster> booster,
                                               std::int64_t generation) {
    Job job;
    {
        std::lock_guard lock(mutex);
        // Must come before the call further down, which would otherwise take this finished build
        // for a running one and return nothing.
        vocabularyBoosterPreparation = false;
        if (closing || vocabularyEntries.empty()) {
            return;
        }
        // A booster built for generation 3 when the list is at 4 is not installed; the code below
        // starts a build for 4 instead.
        if (generation == vocabularyGeneration) {
            vocabularyBooster = std::move(booster);
            logger.info("vocabulary boosting ready");
            return;
        }
        if (vocabularyModels) {
            job = prepareVocabularyBoosterLocked(*vocabularyModels, vocabularyEntries, vocabularyGeneration);
        }
    }
    start(std::move(job));
}

void SpeechEngineState::vocabularyBoosterFailed(const std::exception_ptr& error, std::int64_t generation) {
    Job job;
    {
        std::lock_guard lock(mutex);
        vocabularyBoosterPreparation = false;
        if (closing || vocabularyEntries.empty()) {
            return;
        }
        // Only a failure for the current list is final. One for an older list says nothing about
        // the terms in force now, so it is passed over without a log line and the current list
        // gets its own build.
        if (generation == vocabularyGeneration) {
            // No retry until the list changes.
            logger.error("vocabulary boosting session failed: {}", pub(sonqua::localizedDescription(error)));
            return;
        }
        if (vocabularyModels) {
            job = prepareVocabularyBoosterLocked(*vocabularyModels, vocabularyEntries, vocabularyGeneration);
        }
    }
    start(std::move(job));
}

// The end of a recognition: the installed booster may rewrite the text, whose words then take their
// times from the recognized words. Any trouble leaves the recognition as it was.
Transcription SpeechEngineState::boosted(Transcription plain,
                                         const std::vector<sonqua::TokenTiming>& tokenTimings,
                                         const std::shared_ptr<BoostingPass>& pass) {
    if (!pass) {
        return plain;
    }
    // Waits before any return below, since the task reads samples and writes fields that have to
    // outlive it.
    pass->task->wait();
    const std::int64_t generation = pass->generation;
    std::optional<std::string> text;
    try {
        if (pass->error) {
            std::rethrow_exception(pass->error);
        }
        text = pass->booster->rescoreWith(plain.text, tokenTimings, pass->matrix);
    } catch (...) {
        logger.error("vocabulary rescoring failed: {}",
                     pub(sonqua::localizedDescription(std::current_exception())));
        return plain;
    }
    // No text means the booster has nothing to change.
    if (!text) {
        return plain;
    }
    std::optional<std::vector<Word>> words = BoostedWordTimings::align(plain.words, *text);
    {
        std::lock_guard lock(mutex);
        // Terms edited during the recognition make the rewrite outdated, so a pass begun at
        // generation 5 is dropped at 6. The lock is needed for reading the generation.
        if (!words || generation != vocabularyGeneration) {
            return plain;
        }
    }
    // Text and words are replaced together, so the words keep matching the text.
    return Transcription{.text = std::move(*text), .words = std::move(*words)};
}

} // namespace tamsel
