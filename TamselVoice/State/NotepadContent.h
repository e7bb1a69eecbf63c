#pragma once

#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingNotes.h"
#include "Core/Transcription/Transcript.h"
#include "TamselVoice/State/ActiveMeeting.h"

namespace tamsel::app {

// What the notepad panel shows: the meeting that is recording, or the one that has just ended.
class NotepadContent {
public:
    struct Recording {
        ActiveMeeting meeting;
        friend bool operator==(const Recording&, const Recording&) = default;
    };
    struct Ended {
        EndedMeeting meeting;
        friend bool operator==(const Ended&, const Ended&) = default;
    };
    using Value = std::variant<Recording, Ended>;

    static NotepadContent recording(ActiveMeeting meeting) {
        return NotepadContent(Recording{std::move(meeting)});
    }
    static NotepadContent ended(EndedMeeting meeting) { return NotepadContent(Ended{std::move(meeting)}); }

    template <typename Case>
    requires std::is_constructible_v<Value, Case> NotepadContent(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    const Recording* recordingCase() const { return std::get_if<Recording>(&value_); }
    const Ended* endedCase() const { return std::get_if<Ended>(&value_); }
    // The id of the meeting it carries.
    const platform::UUID& id() const {
        return std::visit([](const auto& item) -> const platform::UUID& { return item.meeting.id; }, value_);
    }

    friend bool operator==(const NotepadContent&, const NotepadContent&) = default;

private:
    Value value_;
};

// What the notepad shows of its meeting: unsaved notes laid over the stored ones, and the transcript.
struct NotepadMeeting {
    Meeting meeting;
    MeetingNotes notes;
    std::vector<TranscriptTurn> turns;

    friend bool operator==(const NotepadMeeting&, const NotepadMeeting&) = default;
};

} // namespace tamsel::app
