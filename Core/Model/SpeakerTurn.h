#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace tamsel {

// One stretch of a meeting attributed to one voice; `speaker` is the diarizer's
// 0-based index within that meeting.
struct SpeakerTurn {
    std::int64_t speaker = 0;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;

    friend bool operator==(const SpeakerTurn&, const SpeakerTurn&) = default;
};

void to_json(nlohmann::ordered_json& json, const SpeakerTurn& turn);
void from_json(const nlohmann::json& json, SpeakerTurn& turn);

} // namespace tamsel
