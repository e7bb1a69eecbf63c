#pragma once

#include "Core/Meetings/MeetingRecorderEnvironment.h"
#include "Core/Meetings/MeetingRecording.h"
#include "Core/Meetings/MeetingSystemAudioAttach.h"
#include "Core/Meetings/MeetingUnstoredClose.h"
#include "Core/Model/MeetingCaptureStatus.h"
#include "Core/Model/MeetingLiveUpdate.h"
#include "Core/Model/Segment.h"
#include "Core/Transcription/MeetingTranscriber.h"
#include "Core/Transcription/SavedMeetingAudio.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/SleepInhibitor.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Log/Logger.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace tamsel {

class MeetingDiarizer;
class SpeechEngine;
class Store;

// What the meeting recorder and its steps (the start, the channel loops, the stop and the finishing)
// share: the recording and the recorder's flags under one mutex, the live streams, the transcriber, the
// ends the store refused, and the helper threads. The public fields are read and written with `mutex`
// held, which is never held while waiting for the store, a source, the transcriber or another
// operation. Going, it waits for every thread it started.
class MeetingRecorderState {
public:
    using LiveStream = platform::AsyncStream<MeetingLiveUpdate>;
    using SystemAudio = std::shared_ptr<MeetingRecorderEnvironment::SystemAudioSource>;

    // How often the end of a recording that the store refused (a full disk) is tried again.
    static constexpr std::chrono::seconds unstoredCloseRetry{5};

    MeetingRecorderState(std::shared_ptr<SpeechEngine> speechEngine, std::shared_ptr<Store> meetingStore,
                         std::filesystem::path folder, std::shared_ptr<MeetingDiarizer> meetingDiarizer,
                         MeetingRecorderEnvironment recorderEnvironment);
    ~MeetingRecorderState();
    MeetingRecorderState(const MeetingRecorderState&) = delete;
    MeetingRecorderState& operator=(const MeetingRecorderState&) = delete;

    const std::shared_ptr<SpeechEngine> speech;
    const std::shared_ptr<MeetingDiarizer> diarizer;
    const std::shared_ptr<Store> store;
    const std::filesystem::path directory;
    const MeetingRecorderEnvironment environment;
    const platform::Logger logger{"com.tamselvoice", "meeting"};

    mutable std::mutex mutex;
    std::condition_variable startEnded;
    std::optional<MeetingRecording> recording;
    std::optional<MeetingCaptureStatus> captureStatus;
    bool starting = false;
    bool cancelStart = false;
    std::uint64_t startsEnded = 0;
    std::shared_ptr<MeetingSystemAudioAttach> attach;
    std::unique_ptr<platform::SleepInhibitor::Inhibition> keepAwake;
    // Why the computer could not be kept awake at the last start, once logged: on a computer without
    // the service every start is refused for the same reason.
    std::optional<std::string> keepAwakeRefusal;
    // The stop that is finishing the recording, which concurrent stops wait for.
    std::shared_ptr<platform::OneShot<bool>> teardown;

    // The recording if it is still the meeting with this id; with the lock held.
    MeetingRecording* current(const platform::UUID& meetingID);

    // Live updates.
    // A new unbounded stream of every update published from now on, starting with the state of the
    // meeting being recorded, if any. Never ended here; dropping it unsubscribes.
    LiveStream live();
    void yield(const MeetingLiveUpdate& update); // with the lock held
    // Tells the live streams that the channel delivers no audio (`lost`) or does again, with the
    // capture status that follows. With the lock held.
    void captureWarning(Segment::Channel channel, bool lost, const platform::UUID& meetingID);
    // Forwards the capture's call-audio health to the live streams, off the lock. With the lock held.
    void watchCallAudio(const SystemAudio& capture, const platform::UUID& meetingID);

    // Made on first use, with the recording's saved head and the live streams.
    std::shared_ptr<MeetingTranscriber> transcriber();
    // Lets the computer sleep again; ends outside the lock, since letting go may talk to the system.
    void endKeepAwake();

    // Ends the store refused.
    // Whether one is waiting; with the lock held.
    bool hasUnstoredCloses() const;
    // Stores them, oldest first; throws the store's error, keeping what is left for the next try unless
    // the meeting can no longer take it.
    void storeUnstoredClose();
    // Keeps an end the store refused and tries it again every `unstoredCloseRetry` on a thread of its
    // own, so that the meeting reaches the page once the disk has room again, Stop or no Stop. Its
    // capture's end is published only once it is stored (till then, that its end is not stored), and a
    // Stop tries the end again at once. With the lock held.
    void keepUnstoredClose(MeetingUnstoredClose close);

private:
    // How the transcriber and the live streams' ends reach the state, which may be gone by then.
    struct Link {
        std::shared_mutex mutex;
        MeetingRecorderState* state = nullptr;
    };

    void retryUnstoredCloses(std::stop_token stop);
    void systemHealth(bool lost, const platform::UUID& meetingID);
    std::optional<SavedMeetingAudio> savedHead() const;
    void publish(const MeetingLiveUpdate& update);
    void removeLive(const platform::UUID& key);

    std::vector<MeetingUnstoredClose> unstoredCloses_;
    bool retryingUnstored_ = false;
    std::stop_source closing_; // ends the tries of unstored ends when the recorder goes
    std::unordered_map<platform::UUID, LiveStream::Continuation> liveContinuations_;
    std::vector<std::shared_ptr<platform::Task>> watchers_;

    std::once_flag transcriberMade_;
    std::shared_ptr<MeetingTranscriber> transcriber_;

    const std::shared_ptr<Link> link_ = std::make_shared<Link>();

public:
    // Stops requested by loops, removals of ended live streams. Last, so that it goes first: its jobs
    // use the rest.
    platform::HelperThreads helpers;
};

} // namespace tamsel
