#pragma once

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Files/WavWriter.h"
#include "Core/Meetings/MeetingChannelTimeline.h"
#include "Core/Meetings/MeetingRecorderEnvironment.h"
#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingCaptureStatus.h"
#include "Core/Model/MeetingLiveUpdate.h"
#include "Core/Model/Segment.h"
#include "Core/Transcription/MeetingTranscriber.h"
#include "Core/Transcription/SavedMeetingAudio.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"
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

// Records the one current meeting: the microphone ("you") and the system's audio ("others"), each into
// a 16 kHz WAV file in its folder, on one timeline counted in frames from the start, where audio a
// source did not deliver is written as silence and stored as a capture gap. It owns the meeting from
// its row's creation until capture ends, tells its transcriber as audio is saved, and publishes what
// happens to every open live stream.
//
// Public operations are thread-safe and block. State lives under one mutex that is never held while
// waiting for the store, a source, the transcriber or another operation; after every such wait the
// state is read again. Each channel is written by a loop on a thread of its own; concurrent stops share
// one finishing, concurrent attaches one attach.
class MeetingRecorder {
public:
    using LiveUpdate = MeetingLiveUpdate;
    using CaptureStatus = MeetingCaptureStatus;
    using Environment = MeetingRecorderEnvironment;
    using LiveStream = platform::AsyncStream<LiveUpdate>;

    class StartError : public platform::Error {
    public:
        enum class Case {
            // A recording, a start or the end of a recording is under way.
            alreadyRecording,
        };
        using enum Case;

        explicit StartError(Case value);
        Case value() const { return value_; }

    private:
        Case value_;
    };

    // How often the end of a recording that the store refused (a full disk) is tried again.
    static constexpr std::chrono::seconds unstoredCloseRetry{5};

    // Touches nothing on disk. The engine and the diarizer are only handed to the transcriber.
    MeetingRecorder(std::shared_ptr<SpeechEngine> speech, std::shared_ptr<Store> store,
                    std::filesystem::path directory, std::shared_ptr<MeetingDiarizer> diarizer,
                    Environment environment = Environment::system());
    // Stops a recording that still runs and waits for every thread.
    ~MeetingRecorder();
    MeetingRecorder(const MeetingRecorder&) = delete;
    MeetingRecorder& operator=(const MeetingRecorder&) = delete;

    // Which channels no longer deliver audio; none while all do.
    std::optional<CaptureStatus> captureStatus() const;
    // The meeting being recorded; none while idle and while a start has not yet opened the microphone.
    std::optional<platform::UUID> activeMeetingID() const;
    // A new unbounded stream of every update published from now on, starting with the state of the
    // meeting being recorded, if any. The recorder never ends it; dropping it unsubscribes.
    LiveStream live();
    // Starts recording a new meeting and returns its id. Throws StartError::alreadyRecording unless
    // idle; the folder's, writers', store's or microphone's error; platform::CancellationError when a
    // stop came first (or the error of finishing what the start had recorded).
    platform::UUID start(const std::string& title, const std::string& source);
    // Adds system audio to a recording that has none; whether this call (or the attach it joined) did.
    bool attachSystemAudio();
    // Finishes the current recording, if any, and hands it to transcription. Throws the finishing's
    // error, after the recording has nevertheless been closed.
    void stop();
    // Gets the speech engine ready and sets the transcriber going on saved audio; when the engine
    // fails, every meeting waiting for transcription takes its error instead. Never throws.
    void resumeSavedAudio();
    // Admits the meeting again (see admitRetry) and resumes saved audio.
    void retryTranscription(const platform::UUID& meetingID);
    // Recounts a processing meeting's saved frames from its WAV files, repairs their headers and clears
    // its transcription error. Throws the store's or the files' error, stored as the meeting's
    // transcription error when the files or the counts were refused.
    void admitRetry(const platform::UUID& meetingID);

private:
    // The start, a channel loop and the finishing work on the recording under this class's lock.
    friend class MeetingRecordingStart;
    friend class MeetingChannelWriter;
    friend class MeetingRecordingFinish;

    // The reason of the gap that fills a failed channel up to the recording's end.
    static constexpr const char* channelStoppedGap = "channel stopped";

    using Channel = Segment::Channel;
    using TaskHandle = std::shared_ptr<platform::Task>;
    using SystemAudio = std::shared_ptr<Environment::SystemAudioSource>;

    struct ChannelCapture {
        std::shared_ptr<AudioEventStream> events; // none: the channel has no source (others only)
        std::shared_ptr<WavWriter> writer;
        TaskHandle loop;
        MeetingChannelTimeline timeline;
        // The reason for the channel's next gap, set by what announced it.
        std::optional<std::string> gapReason;
        // Frames confirmed as written to the file; what the transcriber may read and the stop stores.
        std::int64_t confirmed = 0;
        bool failed = false;  // capture failed for good
        bool warning = false; // currently delivers no audio
    };

    struct Recording {
        Meeting meeting;
        std::uint64_t t0 = 0;               // absolute host time: origin of chunks without a run
        std::uint64_t continuousOrigin = 0; // continuous host time: origin of capture runs
        SystemAudio systemCapture;
        std::optional<platform::UUID> microphoneSessionID;
        ChannelCapture you;
        ChannelCapture others;
        bool stopping = false;
        // A write failure's text; stored as the transcription error at the stop.
        std::optional<std::string> failure;

        ChannelCapture& channel(Channel which) { return which == Channel::you ? you : others; }
    };

    // The end of a recording the store did not take (a full disk, say): what the next stop stores.
    struct UnstoredClose {
        platform::UUID meetingID;
        std::int64_t you = 0;
        std::int64_t others = 0;
        platform::Date endedAt;
        std::optional<std::string> error;
        std::optional<std::string> captureError;
    };

    // A running attach of system audio, which concurrent callers join.
    struct Attach {
        std::stop_source cancel;
        platform::OneShot<bool> result;
    };

    // How the transcriber and the live streams' ends reach the recorder, which may be gone by then.
    struct Link {
        std::shared_mutex mutex;
        MeetingRecorder* recorder = nullptr;
    };

    // Starting; the start itself, once admitted, is a MeetingRecordingStart.
    void endStart();

    // Channel loops.
    // Starts a MeetingChannelWriter on a task of its own; with the lock held.
    TaskHandle startLoop(Channel channel);
    void captureWarning(Channel channel, bool lost, const platform::UUID& meetingID); // with the lock held
    void channelFailed(Channel channel, const std::string& reason, const platform::UUID& meetingID);
    // Stops on a thread of its own, ignoring the outcome.
    void requestStop();
    Recording* current(const platform::UUID& meetingID); // with the lock held

    // Stopping; the recording itself is finished by a MeetingRecordingFinish.
    // Stores the ends of recordings that the store refused before, oldest first; throws the store's
    // error, keeping what is left for the next try unless the meeting can no longer take it.
    void storeUnstoredClose();
    // The same for a Stop: a full disk is said in plain words, with what to do.
    void closeUnstoredOnStop();
    // Keeps an end the store refused and tries it again every `unstoredCloseRetry` on a thread of its
    // own, so that the meeting reaches the page once the disk has room again, Stop or no Stop. Its
    // capture's end is published only once it is stored: till then the meeting still records for its
    // page and indicator, whose Stop tries the end again at once.
    void keepUnstoredClose(UnstoredClose close); // with the lock held
    void retryUnstoredCloses(std::stop_token stop);
    void endKeepAwake();

    // Attaching system audio.
    bool attachSystemCapture(std::stop_token cancel);
    // Forwards the capture's call-audio health to systemHealth, off the lock. With the lock held.
    void watchCallAudio(const SystemAudio& capture, const platform::UUID& meetingID);

    // Resuming and health.
    void systemHealth(bool lost, const platform::UUID& meetingID);

    // Live updates and the transcriber.
    std::optional<SavedMeetingAudio> savedHead() const;
    void yield(const LiveUpdate& update); // with the lock held
    void publish(const LiveUpdate& update);
    void removeLive(const platform::UUID& key);
    std::shared_ptr<MeetingTranscriber> transcriber();

    const std::shared_ptr<SpeechEngine> speech_;
    const std::shared_ptr<MeetingDiarizer> diarizer_;
    const std::shared_ptr<Store> store_;
    const std::filesystem::path directory_;
    const Environment environment_;
    const platform::Logger logger_{"com.tamselvoice", "meeting"};

    mutable std::mutex mutex_;
    std::condition_variable startEnded_;
    std::optional<Recording> recording_;
    std::optional<CaptureStatus> captureStatus_;
    bool starting_ = false;
    bool cancelStart_ = false;
    std::uint64_t startsEnded_ = 0;
    std::shared_ptr<Attach> attach_;
    std::unique_ptr<platform::SleepInhibitor::Inhibition> keepAwake_;
    // Why the computer could not be kept awake at the last start, once logged: on a computer without
    // the service every start is refused for the same reason.
    std::optional<std::string> keepAwakeRefusal_;
    std::shared_ptr<platform::OneShot<bool>> teardown_;
    std::vector<UnstoredClose> unstoredCloses_;
    bool retryingUnstored_ = false;
    std::stop_source closing_; // ends the tries of unstored ends when the recorder goes
    std::unordered_map<platform::UUID, LiveStream::Continuation> liveContinuations_;
    std::vector<TaskHandle> watchers_;

    std::once_flag transcriberMade_;
    std::shared_ptr<MeetingTranscriber> transcriber_;

    const std::shared_ptr<Link> link_ = std::make_shared<Link>();
    platform::HelperThreads helpers_; // stops requested by loops, removals of ended live streams
};

} // namespace tamsel
