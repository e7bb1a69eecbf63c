#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "Core/Speech/ModelDownloadNotice.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/FollowedValue.h"
#include "Platform/Concurrency/OneShot.h"

namespace tamsel {

// The voice-activity model that meeting transcription cuts its audio with, loaded ahead of the first
// meeting, and where it stands for the places that say how ready speech is: dictation does without it, a
// meeting transcript does not. One load at a time, whose outcome every caller waiting for it gets; after a
// failure the next call loads again. Thread-safe, blocking calls.
class VoiceActivityModel {
public:
    // Loads the model or throws why it cannot be had.
    using Load = std::function<void()>;

    // The model meetings use (the Silero detector, fetched at its pinned revision when missing); created on
    // first use and never released.
    static VoiceActivityModel& shared();

    explicit VoiceActivityModel(Load load);
    ~VoiceActivityModel();
    VoiceActivityModel(const VoiceActivityModel&) = delete;
    VoiceActivityModel& operator=(const VoiceActivityModel&) = delete;

    // Returns once the model is loaded, at once when it was before; throws the load's error, whose cause
    // also goes to the standing streams.
    void prepare();
    // Where the model stands now, then each change: the cause in the app's words while it cannot be had
    // (saying how many tries failed in a row from the second on), nothing before a load and once loaded.
    platform::AsyncStream<ModelDownloadNotice> standing();
    // How many callers wait for the running load's outcome, which a test holding a load waits for.
    int waitingCallers();

private:
    const Load load_;
    std::mutex mutex_;
    bool loaded_ = false;
    // The running load, if any.
    std::shared_ptr<platform::OneShot<bool>> loading_;
    int waiting_ = 0;
    int failedLoads_ = 0;
    platform::FollowedValue<ModelDownloadNotice> standing_;
};

} // namespace tamsel
