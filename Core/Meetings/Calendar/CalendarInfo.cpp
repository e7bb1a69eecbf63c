#include "Core/Meetings/Calendar/CalendarInfo.h"

#include <algorithm>
#include <array>

#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Trimming.h"

namespace tamsel {
namespace {

// Calendars the store fills by itself, which rarely hold calls the user joins.
constexpr std::array<std::string_view, 4> calendarTitlesOffByDefault{
    "holidays",
    "birthdays",
    "siri suggestions",
    "scheduled reminders",
};

} // namespace

bool CalendarInfo::defaultIncluded(std::string_view name, bool subscribed, bool birthday) {
    if (subscribed || birthday) {
        return false;
    }
    const std::string title = platform::lowercased(platform::trimmingWhitespace(name));
    return std::ranges::find(calendarTitlesOffByDefault, title) == calendarTitlesOffByDefault.end();
}

} // namespace tamsel
