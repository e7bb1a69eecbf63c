/*
 * Turns calendar events into a list of calls, then picks from such a list the call under way or
 * the calls of the coming days. The event filter asks the link search for each event's video link
 * and sorts what it keeps, and the choice of coming days relies on that order. No state is kept
 * between calls and no clock is read: the caller passes in the list, the moment and the calendar.
 */
#include "Core/Meetings/Calendar/CalendarMeeting.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/LinkDetector.h"
#include "Platform/Text/UnicodeNormalization.h"

namespace tamsel {
namespace {

using platform::Date;

// The domains under which the call services hand out their meeting links.
constexpr std::array<std::string_view, 6> videoCallHosts{
    "zoom.us",             // Zoom
    "meet.google.com",     // Google Meet
    "teams.microsoft.com", // Microsoft Teams, work accounts
    "teams.live.com",      // Microsoft Teams, personal accounts
    "webex.com",           // Webex
    "facetime.apple.com",  // FaceTime links
};

// Expects a lowercased host, since the comparison is exact. The dot check keeps lookalikes out:
// "us02web.zoom.us" matches "zoom.us", but "notzoom.us" does not, because a "t" stands before the
// domain.
bool isVideoCallHost(std::string_view host) {
    return std::ranges::any_of(videoCallHosts, [host](std::string_view domain) {
        return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                                  host[host.size() - domain.size() - 1] == '.');
    });
}

// A meeting counts as under way from this long before its start.
constexpr double earlyJoinSeconds = 300;

} // namespace

std::vector<CalendarMeeting> CalendarMeeting::meetings(const std::vector<CalendarEvent>& events) {
    std::vector<CalendarMeeting> found;
    for (const CalendarEvent& event : events) {
        if (event.isAllDay || event.declined) {
            continue;
        }
        // The order matters: a link in the event's own URL field wins over one in the location,
        // and that over one in the notes.
        std::optional<platform::URL> link = videoLink({event.url, event.location, event.notes});
        if (event.attendees.empty() && !link) {
            continue;
        }
        found.push_back({event.id, event.title.empty() ? "Untitled call" : event.title, event.start,
                         event.end, event.attendees, std::move(link), event.calendarID});
    }
    std::ranges::stable_sort(found, [](const CalendarMeeting& left, const CalendarMeeting& right) {
        if (left.start != right.start) {
            return left.start < right.start;
        }
        // Breaks ties between equal starts, so the order does not hang on how the events arrived.
        return platform::compareCodePoints(left.id, right.id) < 0;
    });
    return found;
}

std::optional<platform::URL>
CalendarMeeting::videoLink(const std::vector<std::optional<std::string>>& texts) {
    for (const std::optional<std::string>& text : texts) {
        if (!text) {
            continue;
        }
        for (const platform::LinkDetector::Link& link : platform::LinkDetector::links(*text)) {
            std::optional<platform::URL> url = platform::URL::fromString(link.url);
            const std::optional<std::string_view> host = url ? url->host() : std::nullopt;
            if (host && isVideoCallHost(platform::lowercasedASCII(*host))) {
                return url;
            }
        }
    }
    return std::nullopt;
}

std::optional<CalendarMeeting> CalendarMeeting::containing(Date moment,
                                                           const std::vector<CalendarMeeting>& meetings) {
    const CalendarMeeting* chosen = nullptr;
    for (const CalendarMeeting& meeting : meetings) {
        const bool underWay =
            meeting.start.addingSeconds(-earlyJoinSeconds) <= moment && moment <= meeting.end;
        // The strict comparison keeps the earlier entry on equal starts. With calls at 10:00–11:00
        // and 11:00–12:00, the second is chosen from 10:55, though the first still runs.
        if (underWay && (!chosen || chosen->start < meeting.start)) {
            chosen = &meeting;
        }
    }
    return chosen ? std::optional<CalendarMeeting>(*chosen) : std::nullopt;
}

std::vector<CalendarMeeting> CalendarMeeting::nextMeetingDays(const std::vector<CalendarMeeting>& meetings,
                                                              Date now, const platform::Calendar& calendar) {
    const Date today = calendar.startOfDay(now);
    std::vector<Date> laterDays;
    std::vector<CalendarMeeting> kept;
    for (const CalendarMeeting& meeting : meetings) {
        const Date day = calendar.startOfDay(meeting.start);
        // Today and earlier days take up neither of the two places. With today Monday and meetings
        // on Monday, Wednesday, Wednesday, Friday and Saturday, only Saturday's is dropped.
        // Unsorted input would keep the first two later days met, not the nearest.
        const bool keptDay = day <= today || std::ranges::find(laterDays, day) != laterDays.end();
        if (keptDay) {
            kept.push_back(meeting);
        } else if (laterDays.size() < 2) {
            laterDays.push_back(day);
            kept.push_back(meeting);
        }
    }
    return kept;
}

} // namespace tamsel
