#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Transcription/Transcript.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

// What the notepad document decides from the UI state, without drawing anything.

// Whether the document shows a live recording: the active meeting is this one and still recording.
bool notepadRecording(const std::optional<ActiveMeeting>& active, const platform::UUID& meetingID);

// A line of explanation above the notes, optionally with one button.
struct NotepadNotice {
    enum class Action { none, retrySaving, turnOnCallAudio };

    std::string message;
    std::optional<std::string> actionTitle;
    Action action = Action::none;

    friend bool operator==(const NotepadNotice&, const NotepadNotice&) = default;
};

// The unsaved-notes notice first, then at most one about the recording or its capture.
std::vector<NotepadNotice> notepadNotices(const std::optional<std::string>& saveFailure, bool recording,
                                          std::optional<AppState::MicOnly> micOnly,
                                          const std::optional<std::string>& meetingError,
                                          const std::optional<std::string>& captureError);

// The texts that follow the phase.
std::string_view notepadCloseLabel(bool recording);
std::string_view notepadPlaceholder(bool recording);
std::string_view notepadEmptyTranscriptTitle(bool recording);
inline constexpr std::string_view notepadEmptyTranscriptDetail = "Your transcript will appear here.";
inline constexpr std::string_view notepadEnhancedWaitingTitle = "After the conversation.";
// `automatic`: the meeting-notes cloud switch.
std::string_view notepadEnhancedWaitingDetail(bool automatic);

// The row a focus request scrolls to the top: the first turn starting at or after `focusMs`. None
// leaves the request pending.
std::optional<std::size_t> notepadFocusedTurn(const std::vector<TranscriptTurn>& turns, std::int64_t focusMs);
// The row live following scrolls to the bottom: the last one, only while recording and while no focus
// request is pending.
std::optional<std::size_t> notepadFollowedTurn(const std::vector<TranscriptTurn>& turns, bool recording,
                                               bool focusPending);

} // namespace tamsel::app
