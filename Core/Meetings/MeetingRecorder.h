#pragma once

#include "Core/Meetings/MeetingRecorderEnvironment.h"
#include "Core/Meetings/MeetingRecorderState.h"
#include "Core/Model/MeetingCaptureStatus.h"
#include "Core/Model/MeetingLiveUpdate.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UUID.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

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
// one finishing, concurrent attaches one attach. The start, the loops, the stop and the finishing are
// steps of their own that work on the state they share with the recorder.
class MeetingRecorder {
public:
    using LiveStream = MeetingRecorderState::LiveStream;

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
    static constexpr std::chrono::seconds unstoredCloseRetry = MeetingRecorderState::unstoredCloseRetry;

    // Touches nothing on disk. The engine and the diarizer are only handed to the transcriber.
    MeetingRecorder(std::shared_ptr<SpeechEngine> speech, std::shared_ptr<Store> store,
                    std::filesystem::path directory, std::shared_ptr<MeetingDiarizer> diarizer,
                    MeetingRecorderEnvironment environment = MeetingRecorderEnvironment::system());
    // Stops a recording that still runs and waits for every thread.
    ~MeetingRecorder();
    MeetingRecorder(const MeetingRecorder&) = delete;
    MeetingRecorder& operator=(const MeetingRecorder&) = delete;

    // Which channels no longer deliver audio; none while all do.
    std::optional<MeetingCaptureStatus> captureStatus() const;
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
    // fails, every meeting waiting for transcription takes its error instead. Never throws. A speech
    // preparation that failed already is not tried again here: its error is the answer.
    void resumeSavedAudio();
    // Admits the meeting again (see admitRetry) and resumes saved audio.
    void retryTranscription(const platform::UUID& meetingID);
    // Recounts a processing meeting's saved frames from its WAV files, repairs their headers and clears
    // its transcription error. Throws the store's or the files' error, stored as the meeting's
    // transcription error when the files or the counts were refused.
    void admitRetry(const platform::UUID& meetingID);

private:
    // resumeSavedAudio(), starting a new speech preparation after a failed one when `trySpeechAgain`.
    void resume(bool trySpeechAgain);
    // Ends a start; a microphone that failed meanwhile, with no call audio left, ends the recording.
    void endStart();
    bool attachSystemCapture(std::stop_token cancel);

    MeetingRecorderState state_;
};

} // namespace tamsel
