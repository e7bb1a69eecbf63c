#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingNotes.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// What lists and pages show of a meeting's progress.
struct MeetingLifecycleSnapshot {
    struct Failed {
        MeetingNotes::EnhancementFailure failure;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    struct Pending {
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    // Finished, and written from the notes as they are now.
    struct Current {
        friend bool operator==(const Current&, const Current&) = default;
    };
    // Finished, but the notes were saved again since.
    struct Stale {
        friend bool operator==(const Stale&, const Stale&) = default;
    };
    using EnhancementPhase = std::variant<Failed, None, Pending, Current, Stale>;

    platform::UUID meetingID;
    Meeting::State state = Meeting::State::recording;
    std::optional<std::string> transcriptionError;
    EnhancementPhase enhancement = None{};
    // Whether there is enhanced Markdown to show, current or earlier.
    bool hasEnhancedNotes = false;

    // Derived from a meeting and its notes.
    static MeetingLifecycleSnapshot of(const Meeting& meeting, const MeetingNotes& notes);

    friend bool operator==(const MeetingLifecycleSnapshot&, const MeetingLifecycleSnapshot&) = default;
};

} // namespace tamsel
