#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tamsel {

// The end of a recording the store did not take (a full disk, say): what the next stop stores.
struct MeetingUnstoredClose {
    platform::UUID meetingID;
    std::int64_t you = 0;
    std::int64_t others = 0;
    platform::Date endedAt;
    std::optional<std::string> error;
    std::optional<std::string> captureError;
};

} // namespace tamsel
