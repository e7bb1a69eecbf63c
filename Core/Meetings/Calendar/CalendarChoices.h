#pragma once

#include <string_view>

#include "Platform/Foundation/UserDefaults.h"

namespace tamsel::CalendarChoices {

// The user's choice of which calendars are read, kept in the user defaults under "calendars.included":
// an object from calendar identifier to true (included) or false. Entries of calendars that no longer
// exist are neither read nor removed.
inline constexpr std::string_view includedKey = "calendars.included";

// The choice for the calendar; `fallback` when there is none, or none that is true or false.
bool included(std::string_view calendarID, bool fallback,
              platform::UserDefaults& defaults = platform::UserDefaults::standard());

// Records the choice, keeping every other entry. Throws FileError when the defaults cannot be written.
void setIncluded(bool included, std::string_view calendarID,
                 platform::UserDefaults& defaults = platform::UserDefaults::standard());

} // namespace tamsel::CalendarChoices
