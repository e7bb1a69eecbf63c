#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.h"

namespace platform {

// A span of time of one day as people read it, hours and minutes only ("10:00 – 11:30 AM" in en_US):
// the locale's interval form of the skeleton "jm", which writes what both ends share only once. One
// formatter may be shared between threads; its calls are serialized.
class DateIntervalFormatter {
public:
    // The user's locale and time zone.
    DateIntervalFormatter();
    // A fixed locale ("en_US") and, when given, a fixed time zone ("UTC", "Europe/Berlin").
    explicit DateIntervalFormatter(std::string_view locale, std::optional<std::string_view> timeZone = {});
    ~DateIntervalFormatter();
    DateIntervalFormatter(const DateIntervalFormatter&) = delete;
    DateIntervalFormatter& operator=(const DateIntervalFormatter&) = delete;

    // From `start` to `end`; an end before the start is written as given.
    std::string string(const Date& start, const Date& end) const;

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
    mutable std::mutex mutex_;
};

} // namespace platform
