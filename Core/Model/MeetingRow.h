#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Model/MeetingLifecycleSnapshot.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// One meeting as the meeting list and the home timeline show it.
struct MeetingRow {
    platform::UUID id;
    std::string title;
    // The call application that started the recording; empty when none did.
    std::string source;
    platform::Date startedAt;
    // Absent while recording.
    std::optional<platform::Date> endedAt;
    std::vector<std::string> attendees;
    // One line: the gist of the user's notes, else the earliest transcript segment.
    std::optional<std::string> preview;
    std::optional<std::string> calendarEventID;
    MeetingLifecycleSnapshot lifecycle;

    // Without a lifecycle the row counts as a ready meeting with no enhanced notes (the
    // timeline builds rows for meetings still being recorded this way).
    static MeetingRow make(platform::UUID id, std::string title, std::string source, platform::Date startedAt,
                           std::optional<std::string> preview, std::optional<std::string> calendarEventID,
                           std::optional<platform::Date> endedAt, std::vector<std::string> attendees,
                           std::optional<MeetingLifecycleSnapshot> lifecycle = std::nullopt);

    friend bool operator==(const MeetingRow&, const MeetingRow&) = default;
};

} // namespace tamsel
