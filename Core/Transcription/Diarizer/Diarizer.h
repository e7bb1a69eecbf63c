#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Core/Model/SpeakerTurn.h"
#include "Core/Speech/ModelDownloadNotice.h"
#include "Core/Speech/ProgressPacing.h"
#include "Core/Transcription/Diarizer/MeetingDiarizer.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/FollowedValue.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {
class Nemotron3Diarizer;
class Nemotron3Models;
} // namespace sonqua

namespace tamsel {

// The process-wide service that labels the speakers of a finished meeting recording: given an audio
// file (the meeting's "others" channel) it returns speaker turns in order of start. It prepares the
// Nemotron 3 diarizer once per process with the offline preset, making sure the cached model files
// match the pinned repository revision and fetching what is missing, and diarizes recordings strictly
// one after another, in the order the calls got there. Thread-safe, blocking calls: one preparation at
// a time, whose outcome every caller waiting for it gets (the same error on failure; the next call
// then prepares again). A run that has started is never abandoned: it runs on its caller's thread to
// the end. Logs nothing; every failure goes to the caller, and where the model stands (its download's
// progress, or why it could not be had) goes to the labelling streams.
class Diarizer final : public MeetingDiarizer {
public:
    // The one instance, created on first use and never released.
    static Diarizer& shared();

    // A service of its own; the models root is the speech package's unless given.
    explicit Diarizer(std::optional<std::filesystem::path> modelsRoot = std::nullopt);
    ~Diarizer() override;
    Diarizer(const Diarizer&) = delete;
    Diarizer& operator=(const Diarizer&) = delete;

    // Prepares the diarizer if needed; whether it is ready. An error goes to the labelling streams.
    bool warm();
    // The speaker turns of the recording, speakers numbered in order of first appearance. Throws the
    // audio conversion's errors (before any model work), the preparation's and the diarization's.
    std::vector<SpeakerTurn> turns(const std::filesystem::path& audio) override;
    // Nothing needs the model now: where a failed preparation is shown, the labelling streams say nothing
    // again and the count of failed tries starts over, so that a retry watching them stops. Changes nothing
    // while a preparation runs or once the model is loaded.
    void notNeeded();
    // Callers waiting for the running preparation's outcome (none when nothing is being prepared).
    std::size_t waiters() const;
    // Where the model stands now, then each change: the download's progress paced for the main thread,
    // the cause in the app's words when a preparation fails (saying how many tries failed in a row from the
    // second on; where the hub does not serve the model, when the app asks again by itself, after half an
    // hour doubling to eight hours), nothing once the model is loaded.
    platform::AsyncStream<ModelDownloadNotice> labelling();

private:
    // One preparation that callers wait for; `error` is its failure once `done`.
    struct Preparation {
        bool done = false;
        std::exception_ptr error;
        std::size_t waiters = 0;
    };

    std::shared_ptr<sonqua::Nemotron3Diarizer> ensureManager();
    static sonqua::Nemotron3Models downloadNemotron3(const std::filesystem::path& cacheDirectory,
                                                     const sonqua::DownloadProgressHandler& progress);
    void reportProgress(double fraction);

    std::optional<std::filesystem::path> modelsRoot_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Set once by the first successful preparation; never changes afterwards.
    std::shared_ptr<sonqua::Nemotron3Diarizer> loaded_;
    // The running preparation, if any.
    std::shared_ptr<Preparation> preparing_;
    // The run chain: each run takes the next ticket and runs when every earlier one has ended.
    std::uint64_t nextRun_ = 0;
    std::uint64_t runningRun_ = 0;
    platform::FollowedValue<ModelDownloadNotice> labelling_;
    // Preparations that failed since the last one that succeeded.
    int failedPreparations_ = 0;
    ProgressPacing progress_;
};

} // namespace tamsel
