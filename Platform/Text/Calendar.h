#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.h"

namespace platform {

// Days as the user counts them: the Gregorian calendar in one time zone, through ICU. Cheap to copy;
// a copy may be used from any thread.
class Calendar {
public:
    // The Gregorian calendar in the system's time zone as it is at the time of the call (TZ, else
    // /etc/localtime), so that a change of zone shows in the next calendar asked for.
    static Calendar current();
    // The Gregorian calendar in the named IANA zone ("Europe/Berlin"); nullopt for a name ICU does not
    // know.
    static std::optional<Calendar> inTimeZone(std::string_view identifier);

    std::string timeZoneIdentifier() const;

    // The first moment of the local day that holds `date`: its midnight, or on a day whose midnight the
    // clocks skip, the first moment after the gap.
    Date startOfDay(const Date& date) const;
    // The same local time `days` calendar days later (earlier for a negative count): across a change to
    // or from summer time that is 23 or 25 hours, not 24.
    Date addingDays(int days, const Date& date) const;

    // Whole calendar days from the local day that holds `from` to the one that holds `to`, negative
    // when `to` lies on an earlier day; a change to or from summer time between them does not shift
    // the count. nullopt when ICU cannot count them.
    std::optional<int> daysBetween(const Date& from, const Date& to) const;
    // The year number of the local day that holds `date`.
    int year(const Date& date) const;
    // The wall-clock time hour:minute of the local day that holds `date`: a time the clocks skip gives
    // the first moment after the gap, a time they show twice its first occurrence.
    Date atTime(const Date& date, int hour, int minute) const;
    // The first moment of the local hour that holds `date`; in an hour the clocks show twice, of the
    // occurrence that holds it.
    Date startOfHour(const Date& date) const;

private:
    struct Zone;
    explicit Calendar(std::shared_ptr<const Zone> zone) : zone_(std::move(zone)) {}

    std::shared_ptr<const Zone> zone_;
};

} // namespace platform
