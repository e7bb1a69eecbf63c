/*
 * Keeps a vocabulary booster in step with the current word list and applies it to finished
 * recognitions. updateVocabulary() stores the list and prepares a job that loads the models or,
 * when they are there, builds the booster; loaded models lead on to the build. Jobs run without
 * the mutex and report to the Ready and Failed methods, which take it and compare the generation
 * the job began with to the current one, so results for an older list or a dropped load are
 * discarded. Follow-up jobs are created under the mutex and started after it is released.
 * boosted() uses whichever booster is installed at that moment.
 */
#include <utility>

#include "Core/Dictation/Engine/Internal/SpeechEngineState.h"
#include "Core/Dictation/Engine/SpeechEngine.h"
#include "Platform/Log/LogArgument.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace tamsel {

using platform::log::pub;

SpeechEngine::VocabularyReadiness SpeechEngine::vocabularyReadiness() {
    std::lock_guard lock(state_->mutex);
    return state_->vocabularyReadinessLocked();
}

// The caller holds the mutex. The order of the checks decides when several hold: a build still
// running for an older list reports loadingSession even while a model load is under way. A list
// with neither a booster nor work in progress has failed.
SpeechEngine::VocabularyReadiness SpeechEngine::State::vocabularyReadinessLocked() const {
    if (injectedInference || vocabularyEntries.empty()) {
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
    return VocabularyReadiness::failed;
}

void SpeechEngine::updateVocabulary(std::vector<VocabularyEntry> entries) {
    State::Job job;
    {
        std::lock_guard lock(state_->mutex);
        // Makes a running build stale, and also a rescoring under way, whose result boosted() then
        // drops.
        ++state_->vocabularyGeneration;
        state_->vocabularyEntries = std::move(entries);
        // Recognitions stop boosting at once.
        state_->vocabularyBooster = nullptr;
        if (state_->vocabularyEntries.empty()) {
            // A build still running is left to finish; its result is found stale.
            ++state_->vocabularyModelGeneration;
            if (state_->vocabularyModelPreparation) {
                // The stop request asks the load to end early; the raised generation discards its
                // result even if it finishes anyway.
                state_->vocabularyModelPreparation->request_stop();
                state_->vocabularyModelPreparation = nullptr;
            }
            // The models go with the last entry, so the next non-empty list has to load them
            // again.
            state_->vocabularyModels.reset();
            return;
        }
        if (state_->injectedInference) {
            return;
        }
        if (state_->vocabularyModels) {
            job = state_->prepareVocabularyBoosterLocked(*state_->vocabularyModels, state_->vocabularyEntries,
                                                         state_->vocabularyGeneration);
        } else if (!state_->vocabularyModelPreparation) {
            // A load under way will use the list current when it finishes.
            job = state_->startModelLoadLocked();
        }
    }
    // The job is empty when a load or a build is already running; that one picks up the new list
    // when it finishes.
    state_->start(std::move(job));
}

// The caller holds the mutex and must start the returned job after releasing it, because the job's
// end takes the mutex itself.
SpeechEngine::State::Job SpeechEngine::State::startModelLoadLocked() {
    const std::int64_t generation = ++vocabularyModelGeneration;
    // Shared by the state and the job: updateVocabulary() can request the stop, and the token's
    // source lives on after the state lets go of it.
    auto cancellation = std::make_shared<std::stop_source>();
    vocabularyModelPreparation = cancellation;
    return [this, generation, cancellation] {
        try {
            sonqua::CtcModels models = modelAccess.loadVocabularyModels({.stop = cancellation->get_token()});
            vocabularyModelsReady(std::move(models), generation);
        } catch (...) {
            vocabularyModelsFailed(std::current_exception(), generation);
        }
    };
}

void SpeechEngine::State::vocabularyModelsReady(sonqua::CtcModels models, std::int64_t generation) {
    Job job;
    {
        std::lock_guard lock(mutex);
        // Returns before touching vocabularyModelPreparation, which for a stale load may already
        // belong to a newer one.
        if (closing || generation != vocabularyModelGeneration || vocabularyEntries.empty()) {
            return;
        }
        vocabularyModelPreparation = nullptr;
        vocabularyModels = std::move(models);
        // Builds for the list and generation current now, not those at the start of the load, so
        // changes made during the load need just one build.
        job = prepareVocabularyBoosterLocked(*vocabularyModels, vocabularyEntries, vocabularyGeneration);
    }
    start(std::move(job));
}

void SpeechEngine::State::vocabularyModelsFailed(const std::exception_ptr& error, std::int64_t generation) {
    std::lock_guard lock(mutex);
    if (closing || generation != vocabularyModelGeneration) {
        return;
    }
    // With the preparation gone and entries still there, the readiness reads failed.
    vocabularyModelPreparation = nullptr;
    // No retry: the next non-empty list starts a new load.
    logger.error("vocabulary boosting model failed: {}", pub(sonqua::localizedDescription(error)));
}

// One build at a time: a build for an older list finds itself stale when it finishes and starts the
// build for the list current then.
SpeechEngine::State::Job SpeechEngine::State::prepareVocabularyBoosterLocked(
    const sonqua::CtcModels& models, const std::vector<VocabularyEntry>& entries, std::int64_t generation) {
    // The empty job tells the caller there is nothing new to run.
    if (vocabularyBoosterPreparation) {
        return {};
    }
    vocabularyBoosterPreparation = true;
    // Captures copies of models and entries: the references point into the state, which may change
    // while the job runs without the mutex.
    return [this, models, entries, generation] {
        try {
            std::shared_ptr<const VocabularyBooster> booster = modelAccess.makeBooster(entries, models);
            vocabularyBoosterReady(std::move(booster), generation);
        } catch (...) {
            vocabularyBoosterFailed(std::current_exception(), generation);
        }
    };
}

void SpeechEngine::State::vocabularyBoosterReady(std::shared_ptr<const VocabularyBooster> booster,
                                                 std::int64_t generation) {
    Job job;
    {
        std::lock_guard lock(mutex);
        // Cleared before any return, since a flag left set would keep later builds from starting.
        vocabularyBoosterPreparation = false;
        if (closing || vocabularyEntries.empty()) {
            return;
        }
        // Say a build began for generation 4 and the list has changed twice since. Its booster is
        // dropped because 4 is not 6, and one build for 6 starts; the list of generation 5 is
        // never built.
        if (generation == vocabularyGeneration) {
            vocabularyBooster = std::move(booster);
            logger.info("vocabulary boosting ready");
            return;
        }
        // The models can be gone if the list was emptied and filled again during the build. The
        // load started for the new list then begins the build when it ends.
        if (vocabularyModels) {
            job = prepareVocabularyBoosterLocked(*vocabularyModels, vocabularyEntries, vocabularyGeneration);
        }
    }
    start(std::move(job));
}

void SpeechEngine::State::vocabularyBoosterFailed(const std::exception_ptr& error, std::int64_t generation) {
    Job job;
    {
        std::lock_guard lock(mutex);
        vocabularyBoosterPreparation = false;
        if (closing || vocabularyEntries.empty()) {
            return;
        }
        // The failure counts only for the current list. For an older one it is not logged, and the
        // build for the current list gets its chance below.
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
Transcription SpeechEngine::State::boosted(Transcription plain,
                                           const std::vector<sonqua::TokenTiming>& tokenTimings,
                                           const std::vector<float>& samples) {
    std::shared_ptr<const VocabularyBooster> booster;
    std::int64_t generation = 0;
    {
        // Booster and generation are read together so that they belong to the same list. The
        // copied pointer keeps the booster alive if updateVocabulary() drops it during the
        // rescoring, which runs unlocked.
        std::lock_guard lock(mutex);
        booster = vocabularyBooster;
        generation = vocabularyGeneration;
    }
    if (!booster) {
        return plain;
    }
    std::optional<std::string> text;
    try {
        text = booster->rescore(plain.text, tokenTimings, samples);
    } catch (...) {
        logger.error("vocabulary rescoring failed: {}",
                     pub(sonqua::localizedDescription(std::current_exception())));
        return plain;
    }
    // No text means the booster changed nothing.
    if (!text) {
        return plain;
    }
    std::optional<std::vector<Word>> words = boostedWords(plain.words, *text);
    {
        std::lock_guard lock(mutex);
        // Checked again after the slow part: if the list changed meanwhile, the text was rewritten
        // with outdated entries and the plain recognition is returned. The same goes for words
        // that could not be given times.
        if (!words || generation != vocabularyGeneration) {
            return plain;
        }
    }
    return Transcription{.text = std::move(*text), .words = std::move(*words)};
}

} // namespace tamsel
