#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/UUID.h"

namespace tamsel {

// An answer's marker "[Pn]" resolved to the passage sent under that number.
struct AskCitation {
    std::int64_t passage = 0;
    platform::UUID meetingID;
    // The meeting's title when the passage was retrieved.
    std::string meetingTitle;
    // The window's start as "m:ss", or "notes".
    std::string at;
    // Absent for notes.
    std::optional<std::int64_t> startMs;

    friend bool operator==(const AskCitation&, const AskCitation&) = default;
};

} // namespace tamsel
