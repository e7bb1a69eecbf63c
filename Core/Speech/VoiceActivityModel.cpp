/*
 * Runs the load for the first caller of prepare() and makes later callers wait on a shared
 * one-shot for the same outcome. The mutex guards the loaded flag, the running load, the counters
 * and the standing value, but is not held while loading or waiting. Each finished load publishes a
 * notice to the standing streams before its waiters are released.
 */
#include "Core/Speech/VoiceActivityModel.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "Core/Speech/MeetingVoiceActivity.h"
#include "Core/Speech/SpeechFailureCause.h"
#include "Sonqua/Shared/Catalogue/ModelSet.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Repo.h"

namespace tamsel {

VoiceActivityModel& VoiceActivityModel::shared() {
    // Loads the detector meetings use, as their segmenters do, and lets it go: the load is what counts.
    static VoiceActivityModel* const instance = new VoiceActivityModel([] { loadMeetingVoiceActivity(); });
    return *instance;
}

VoiceActivityModel::VoiceActivityModel(Load load) : load_(std::move(load)) {}

VoiceActivityModel::~VoiceActivityModel() {
    std::lock_guard lock(mutex_);
    standing_.finishAll();
}

void VoiceActivityModel::prepare() {
    std::shared_ptr<platform::OneShot<bool>> loading;
    bool started = false;
    {
        std::lock_guard lock(mutex_);
        if (loaded_) {
            return;
        }
        if (!loading_) {
            loading_ = std::make_shared<platform::OneShot<bool>>();
            started = true;
        } else {
            ++waiting_;
        }
        // This copy keeps the one-shot alive for the caller after the loader resets loading_.
        loading = loading_;
    }
    if (!started) {
        // Run on both outcomes, so a failed load does not leave its waiters counted.
        const auto stopWaiting = [this] {
            std::lock_guard lock(mutex_);
            --waiting_;
        };
        try {
            loading->wait();
        } catch (...) {
            stopWaiting();
            throw;
        }
        stopWaiting();
        return;
    }
    std::exception_ptr failure;
    try {
        // Runs unlocked, so standing() and waitingCallers() can still answer during a long load.
        load_();
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<std::string> cause;
    if (failure) {
        const sonqua::Repo repo = sonqua::Repo::vad;
        cause = SpeechFailureCause::describe(failure, sonqua::ModelSet::hubRepository(repo),
                                             sonqua::MLModelConfigurationUtils::defaultModelsDirectory(),
                                             sonqua::ModelSet::publishedBytes(repo),
                                             SpeechFailureCause::voiceActivityModel);
    }
    {
        std::lock_guard lock(mutex_);
        // Cleared together with setting loaded_, so a later caller either returns at once or,
        // after a failure, starts a new load.
        loading_.reset();
        loaded_ = !failure;
        // Counts failures in a row: two failures and then a success give 1, 2, 0.
        failedLoads_ = failure ? failedLoads_ + 1 : 0;
        std::optional<std::chrono::seconds> asksAgainIn;
        if (cause) {
            cause = SpeechFailureCause::afterFailures(std::move(*cause), failedLoads_);
            asksAgainIn = SpeechFailureCause::notServedWait(failure, failedLoads_);
            if (asksAgainIn) {
                cause = SpeechFailureCause::asksAgainAt(std::move(*cause), *asksAgainIn,
                                                        SpeechFailureCause::soonerForVoiceActivity);
            }
        }
        // After a success both fields are empty, which withdraws an earlier cause.
        standing_.set(ModelDownloadNotice{.unavailable = std::move(cause), .asksAgainIn = asksAgainIn});
    }
    if (failure) {
        // Wakes the waiters only once the mutex is released, as each needs it to lower waiting_.
        loading->fail(failure);
        std::rethrow_exception(failure);
    }
    loading->deliver(true);
}

int VoiceActivityModel::waitingCallers() {
    std::lock_guard lock(mutex_);
    return waiting_;
}

platform::AsyncStream<ModelDownloadNotice> VoiceActivityModel::standing() {
    std::lock_guard lock(mutex_);
    return standing_.follow();
}

} // namespace tamsel
