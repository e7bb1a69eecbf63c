#pragma once

// Private to Platform/Desktop/EvolutionDataServer: what the calendar store's records are made of in
// Evolution Data Server's terms.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libecal/libecal.h>

#include "Platform/Calendar/EventCalendar.h"
#include "Platform/Calendar/EventOccurrence.h"
#include "Platform/Desktop/GLib/GObjectPointer.h"

namespace platform::evolution {

// A calendar colour as EDS keeps it, "#rrggbb"; none for anything else.
std::optional<CalendarColor> calendarColor(const char* text);

// The addresses in a calendar's own e-mail property, which may list several, separated by commas.
std::vector<std::string> ownAddresses(const char* property);

// The moment of a time; a date-only or floating time is read in `localZone`. None for a null time, and
// for one outside the years a Date can hold.
std::optional<Date> moment(ICalTime* time, ICalTimezone* localZone);

// One generated instance of an event: `component` with the instance's start and end.
EventOccurrence occurrence(ICalComponent* component, ICalTime* instanceStart, ICalTime* instanceEnd,
                           ICalTimezone* localZone, const std::vector<std::string>& userAddresses,
                           std::string calendarIdentifier);

} // namespace platform::evolution
