#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Model/MeetingLifecycleSnapshot.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/EnhancementOperation.h"

namespace tamsel::app {

// Where a recorded meeting stands, for the user: a status message and at most one action. Never stored:
// derived each time from the stored progress, the notes run under way and the meeting being recorded.
class MeetingLifecycle {
public:
    enum class Case {
        recording,
        // The recording stopped, but the store had no room for its end: the meeting is not closed yet.
        notClosed,
        transcriptIncomplete,
        finishingTranscript,
        captureFailed,
        preparing,
        writing,
        updating,
        saving,
        preparationFailed,
        saveFailed,
        outlineChanged,
        generationFailed,
        tooLong,
        ready,
        generate,
    };
    // What the user can do from a status; whoever shows the status carries it out.
    enum class Action { generate, refresh, retryNotes, retrySaving, retryTranscript, viewNotes, stopAgain };

    // A case without a payload. `recording` made so has automatic notes off, `transcriptIncomplete` an
    // empty reason; their factories below say so explicitly.
    explicit MeetingLifecycle(Case value) : case_(value) {}
    // Being recorded now; `automatic` tells whether notes are written by themselves when the call ends.
    static MeetingLifecycle recording(bool automatic);
    // Recorded, and transcription stopped with the stored error `reason`.
    static MeetingLifecycle transcriptIncomplete(std::string reason);

    // The first matching step decides: a meeting still recording in the store that a Stop could not
    // close (`unclosed`); the active meeting still recording this meeting; a snapshot still recording or
    // processing (its transcription error, if any); a failed capture; the notes run held in memory; the
    // stored notes phase.
    static MeetingLifecycle derive(const platform::UUID& meetingID, const MeetingLifecycleSnapshot& snapshot,
                                   std::optional<EnhancementOperation> operation,
                                   const std::optional<ActiveMeeting>& active, bool automatic,
                                   const std::optional<platform::UUID>& unclosed = std::nullopt);

    Case value() const { return case_; }
    bool automatic() const { return automatic_; }
    const std::string& reason() const { return reason_; }

    // Never empty.
    std::string message() const;
    std::optional<Action> action() const;
    // Present exactly when action() is.
    std::optional<std::string_view> actionTitle() const;

    // By case and payload.
    friend bool operator==(const MeetingLifecycle&, const MeetingLifecycle&) = default;

private:
    Case case_;
    bool automatic_ = false;
    std::string reason_;
};

} // namespace tamsel::app
