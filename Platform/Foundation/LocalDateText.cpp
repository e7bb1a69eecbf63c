#include "Platform/Foundation/LocalDateText.h"

#include <cmath>
#include <ctime>
#include <optional>

#include <fmt/format.h>

namespace platform {

namespace {

std::optional<std::tm> localTime(const Date& date) {
    // The second the moment lies in: a moment before 1970 rounds down too.
    const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
    // The zone TZ names now: localtime_r reads it only once otherwise.
    ::tzset();
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    return local;
}

} // namespace

std::string localDayText(const Date& date) {
    const std::optional<std::tm> local = localTime(date);
    if (!local) {
        return {};
    }
    return fmt::format("{:04}-{:02}-{:02}", local->tm_year + 1900, local->tm_mon + 1, local->tm_mday);
}

std::string localMinuteText(const Date& date) {
    const std::optional<std::tm> local = localTime(date);
    if (!local) {
        return {};
    }
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", local->tm_year + 1900, local->tm_mon + 1,
                       local->tm_mday, local->tm_hour, local->tm_min);
}

} // namespace platform
