/*
 * Maps the notepad's recording, save, microphone and focus state to notices, labels and transcript
 * rows. The functions keep no state and don't call each other: the recording flag comes in as an
 * argument, so the texts agree only if the caller passes the same value to each.
 */
#include "TamselVoice/State/Notepad/NotepadDecisions.h"

namespace tamsel::app {

bool notepadRecording(const std::optional<ActiveMeeting>& active, const platform::UUID& meetingID) {
    // The id alone is not enough: a matching active meeting in another state counts as not
    // recording.
    return active && active->id == meetingID && active->state == Meeting::State::recording;
}

std::vector<NotepadNotice> notepadNotices(const std::optional<std::string>& saveFailure, bool recording,
                                          std::optional<AppState::MicOnly> micOnly,
                                          const std::optional<std::string>& meetingError,
                                          const std::optional<std::string>& captureError) {
    std::vector<NotepadNotice> notices;
    if (saveFailure) {
        notices.push_back({*saveFailure, "Retry saving", NotepadNotice::Action::retrySaving});
    }
    // One branch at most runs, so the order ranks the notices: a mic-only recording that also has
    // a meeting error shows the mic-only line and not the error.
    if (recording && micOnly == AppState::MicOnly::untilNextCall) {
        notices.push_back({"Mic only until the next call.", std::nullopt, NotepadNotice::Action::none});
    } else if (recording && micOnly == AppState::MicOnly::attachable) {
        notices.push_back({"Mic only. The other side isn’t being recorded.", "Turn on",
                           NotepadNotice::Action::turnOnCallAudio});
    } else if (recording && meetingError) {
        notices.push_back({*meetingError, std::nullopt, NotepadNotice::Action::none});
    } else if (captureError) {
        // This branch does not ask for a recording, so a capture error still shows once recording
        // has stopped.
        notices.push_back(
            {"Some audio is missing. " + *captureError, std::nullopt, NotepadNotice::Action::none});
    }
    return notices;
}

std::string_view notepadCloseLabel(bool recording) {
    return recording ? "Hide notepad, keep recording" : "Close notepad";
}

std::string_view notepadPlaceholder(bool recording) {
    return recording ? "Start writing. Let everyone know you’re recording." : "Start writing…";
}

std::string_view notepadEmptyTranscriptTitle(bool recording) {
    return recording ? "Listening…" : "No transcript yet.";
}

std::string_view notepadEnhancedWaitingDetail(bool automatic) {
    return automatic ? "Notes are written when the call ends." : "You can generate notes after the call.";
}

std::optional<std::size_t> notepadFocusedTurn(const std::vector<TranscriptTurn>& turns,
                                              std::int64_t focusMs) {
    // The scan relies on turns being in start order. With starts 0, 4000 and 9000, a focus of 5000
    // gives index 2; a focus of 9500 gives none, even if the last turn runs past it.
    for (std::size_t index = 0; index < turns.size(); ++index) {
        if (turns[index].startMs >= focusMs) {
            return index;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> notepadFollowedTurn(const std::vector<TranscriptTurn>& turns, bool recording,
                                               bool focusPending) {
    // The empty test also keeps size() - 1 below from wrapping around.
    if (!recording || focusPending || turns.empty()) {
        return std::nullopt;
    }
    return turns.size() - 1;
}

} // namespace tamsel::app
