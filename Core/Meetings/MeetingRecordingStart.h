#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Audio/Files/WavWriter.h"
#include "Core/Meetings/MeetingRecorderState.h"
#include "Core/Meetings/MeetingRecording.h"
#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingLiveUpdate.h"
#include "Core/Model/Segment.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// The start of a recording that start() admitted: both files are opened, the meeting's row inserted,
// the microphone session opened and its channel loop started, then system audio added, the transcriber
// started and the machine kept awake. A stop that comes during the start cancels it: what was recorded
// is finished as by a stop, and platform::CancellationError thrown. It works on the recorder's
// recording under the recorder's lock.
class MeetingRecordingStart {
public:
    explicit MeetingRecordingStart(MeetingRecorderState& state);

    // Returns the new meeting's id; throws the folder's, writers', store's or microphone's error, or the
    // cancellation (or the error of finishing what the start had recorded).
    platform::UUID run(const std::string& title, const std::string& source);

private:
    using Channel = Segment::Channel;
    using SystemAudio = MeetingRecorderState::SystemAudio;

    // The meeting's two files, opened.
    struct Files {
        std::filesystem::path youURL;
        std::filesystem::path othersURL;
        std::shared_ptr<WavWriter> you;
        std::shared_ptr<WavWriter> others;
    };

    Files openFiles(const platform::UUID& id) const;
    // Inserts the meeting and records its microphone. Until the recording exists, a failure leaves a
    // failed row and two bare files behind.
    void record(Meeting meeting, const Files& files);
    // System audio: a refusal makes the meeting mic-only, which the result tells; any other failure fails
    // the others channel.
    bool addSystemAudio(const platform::UUID& id);
    // Keeps the machine awake and announces the recording.
    void announce(const platform::UUID& id, bool micOnly);

    bool cancelled() const;
    // Ends a start cancelled after its recording exists: the recording is finished as by a stop, and the
    // cancellation (or the finishing's error) thrown. `begun` is the system capture the start began.
    [[noreturn]] void finishCancelled(const SystemAudio& begun);

    MeetingRecorderState& state_;
};

} // namespace tamsel
