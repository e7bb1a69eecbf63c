#include "Core/Meetings/MeetingRecorder.h"

#include "Core/Dictation/Engine/SpeechEngine.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/FolderContainment.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

#include <system_error>

namespace tamsel {

void MeetingRecorder::resumeSavedAudio() {
    std::exception_ptr notReady;
    try {
        // Without an engine there is nothing to get ready.
        if (speech_) {
            speech_->ensureReady();
        }
    } catch (...) {
        notReady = std::current_exception();
    }
    if (!notReady) {
        const auto drain = transcriber();
        drain->start();
        drain->wake();
        return;
    }
    // Each pass takes the oldest meeting still waiting; one that holds an error waits no more.
    const std::string description = sonqua::localizedDescription(notReady);
    for (;;) {
        std::optional<Meeting> waiting;
        try {
            waiting = store_->pendingTranscription(std::nullopt);
            if (!waiting) {
                return;
            }
            store_->setTranscriptionError(description, waiting->id, std::nullopt);
        } catch (...) {
            return;
        }
        std::lock_guard lock(mutex_);
        yield(LiveUpdate::transcriptionFailed(waiting->id, description));
    }
}

void MeetingRecorder::retryTranscription(const platform::UUID& meetingID) {
    admitRetry(meetingID);
    resumeSavedAudio();
}

void MeetingRecorder::admitRetry(const platform::UUID& meetingID) {
    const auto meeting = store_->meetingRecord(meetingID);
    if (meeting && meeting->state == Meeting::State::processing && meeting->endedAt) {
        try {
            // Only the recorder's own files are repaired.
            for (const auto* audio : {&meeting->you.audioURL, &meeting->others.audioURL}) {
                if (!platform::isInsideFolder(*audio, directory_)) {
                    logger_.error("retry of {} skipped: audio outside the data folder",
                                  platform::log::pub(meetingID.uuidString()));
                    throw platform::fileError("repair", *audio,
                                              std::make_error_code(std::errc::permission_denied));
                }
            }
            // Counted from the files' lengths: a file that grew after its header was last written
            // counts in full.
            const std::int64_t you = WavWriter::pcmFrames(meeting->you.audioURL);
            const std::int64_t others = WavWriter::pcmFrames(meeting->others.audioURL);
            WavWriter::repairHeader(meeting->you.audioURL);
            WavWriter::repairHeader(meeting->others.audioURL);
            store_->setSavedFrames(meetingID, you, others, *meeting->endedAt, std::nullopt, std::nullopt);
        } catch (...) {
            // The meeting stays out of transcription with the reason; a failure to say so wins.
            const auto refused = std::current_exception();
            store_->setTranscriptionError(sonqua::localizedDescription(refused), meetingID, std::nullopt);
            std::rethrow_exception(refused);
        }
    }
    store_->retryTranscription(meetingID);
}

void MeetingRecorder::systemHealth(bool lost, const platform::UUID& meetingID) {
    std::lock_guard lock(mutex_);
    const Recording* recording = current(meetingID);
    if (!recording || recording->stopping) {
        return;
    }
    yield(LiveUpdate::callAudioLost(lost));
}

} // namespace tamsel
