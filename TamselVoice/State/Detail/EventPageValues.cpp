/*
 * Derives the event page's texts and its offer to record from a calendar meeting and the current
 * time, keeping nothing between calls but a reusable formatter. The time text has to be built
 * first, because the info entries take it as a finished string and place it between the service
 * name and the attendees.
 */
#include "TamselVoice/State/Detail/EventPageValues.h"

#include <array>
#include <string_view>
#include <utility>

#include "Platform/Text/DateIntervalFormatter.h"
#include "TamselVoice/State/Detail/MeetingPageValues.h"
#include "TamselVoice/State/Timeline.h"

namespace tamsel::app {
namespace {

// The public domains of the services' meeting links, in the order they are tried.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> services{{
    {"zoom.us", "Zoom"},
    {"meet.google.com", "Google Meet"},
    {"teams.microsoft.com", "Microsoft Teams"},
    {"teams.live.com", "Microsoft Teams"},
    {"webex.com", "Webex"},
    {"facetime.apple.com", "FaceTime"},
}};

} // namespace

std::optional<std::string> serviceName(const platform::URL& url) {
    // A link without a host is treated like an empty host and names no service.
    const std::string_view host = url.host().value_or(std::string_view());
    if (host.empty()) {
        return std::nullopt;
    }
    for (const auto& [domain, name] : services) {
        // A host of us02web.zoom.us gives Zoom; the first matching domain wins.
        if (host.ends_with(domain)) {
            return std::string(name);
        }
    }
    return std::nullopt;
}

std::string EventPageValues::when(const CalendarMeeting& event, const platform::Date& now,
                                  const platform::Calendar& calendar) {
    std::string text = Timeline::dayTitle(event.start, now, calendar) + " ";
    // An interval needs a later end, so equal times fall through to the start time alone.
    if (event.end > event.start) {
        static const platform::DateIntervalFormatter interval;
        return text + interval.string(event.start, event.end);
    }
    return text + shortTimeText(event.start);
}

bool EventPageValues::offersRecording(const CalendarMeeting& event, const platform::Date& now) {
    // An event that ends exactly now is no longer offered.
    return event.end > now;
}

std::vector<std::string> EventPageValues::infoEntries(const CalendarMeeting& event, const std::string& when) {
    std::vector<std::string> entries;
    if (event.videoURL) {
        if (std::optional<std::string> service = serviceName(*event.videoURL)) {
            entries.push_back(std::move(*service));
        }
    }
    entries.push_back(when);
    entries.insert(entries.end(), event.attendees.begin(), event.attendees.end());
    return entries;
}

} // namespace tamsel::app
