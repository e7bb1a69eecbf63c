#include "Core/Model/TimeLabel.h"

#include <charconv>

#include <fmt/format.h>

namespace tamsel {

std::string timeLabel(std::int64_t milliseconds) {
    std::int64_t minutes = milliseconds / 60000;
    std::int64_t seconds = milliseconds / 1000 - minutes * 60;
    if (milliseconds < 0) {
        return fmt::format("{}:{:02}", minutes, seconds);
    }
    // Written by hand: a transcript writes one at every turn, and formatting costs several times this.
    char label[24];
    char* end = std::to_chars(label, label + sizeof label - 3, minutes).ptr;
    *end++ = ':';
    *end++ = static_cast<char>('0' + seconds / 10);
    *end++ = static_cast<char>('0' + seconds % 10);
    return std::string(label, end);
}

} // namespace tamsel
