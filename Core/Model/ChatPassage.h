#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/UUID.h"

namespace tamsel {

// A passage an answer cites as "[P<number>]", usually from another meeting.
struct ChatPassage {
    // Unique within its chat record, 1 or more.
    std::int64_t number = 0;
    platform::UUID meetingID;
    std::string title;
    // A time label ("12:34") or "notes" for the meeting's enhanced notes.
    std::string at;
    // Absent for a notes passage.
    std::optional<std::int64_t> startMs;

    friend bool operator==(const ChatPassage&, const ChatPassage&) = default;
};

// "startMs" is left out when absent and may be missing when read.
void to_json(nlohmann::ordered_json& json, const ChatPassage& passage);
void from_json(const nlohmann::json& json, ChatPassage& passage);

} // namespace tamsel
