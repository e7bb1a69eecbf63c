#include "Core/Model/TimeLabel.h"

#include <fmt/format.h>

namespace tamsel {

std::string timeLabel(std::int64_t milliseconds) {
    std::int64_t minutes = milliseconds / 60000;
    std::int64_t seconds = milliseconds / 1000 - minutes * 60;
    return fmt::format("{}:{:02}", minutes, seconds);
}

} // namespace tamsel
