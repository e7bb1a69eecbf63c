/*
 * Makes the capsule texts: a running clock from two dates, and a join link passed on only when the
 * link opener accepts it.
 */
#include "TamselVoice/State/Blocks/CapsuleTexts.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "Platform/Net/LinkOpener.h"

namespace tamsel::app {

std::string liveCapsuleElapsed(const platform::Date& startedAt, const platform::Date& now) {
    double seconds = now.secondsSince(startedAt);
    // Rounds down, so 59.9 seconds still reads "0:59".
    std::int64_t whole = seconds > 0 ? static_cast<std::int64_t>(std::floor(seconds)) : 0;
    std::int64_t hours = whole / 3600;
    std::int64_t minutes = whole / 60 % 60;
    std::int64_t rest = whole % 60;
    // For 3725 seconds the parts are 1, 2 and 5, giving "1:02:05"; 65 seconds gives "1:05".
    if (hours > 0) {
        return fmt::format("{}:{:02}:{:02}", hours, minutes, rest);
    }
    return fmt::format("{}:{:02}", minutes, rest);
}

std::optional<std::string> offerJoinLink(const CalendarMeeting& event) {
    if (!event.videoURL || !platform::LinkOpener::opens(event.videoURL->string())) {
        return std::nullopt;
    }
    return event.videoURL->string();
}

} // namespace tamsel::app
