/*
 * Turns calendars, calendar meetings and recorded rows into the texts, dots, flags and heights
 * that the meetings page shows. The functions keep no state: the current time, the active meeting
 * and the unclosed id are passed in, so a result holds only for those values. recordedLook builds
 * on isLive, while upcomingWhen takes its day title from the timeline and its test for today from
 * the home page model.
 */
#include "TamselVoice/State/Pages/MeetingRowsModel.h"

#include "Core/Meetings/RecordingFailureText.h"
#include "TamselVoice/State/Design/MeetingCountdown.h"
#include "TamselVoice/State/Pages/HomePageModel.h"
#include "TamselVoice/State/Timeline.h"

namespace tamsel::app::MeetingRowsModel {

std::string calendarLabel(const std::vector<CalendarInfo>& calendars) {
    std::size_t included = 0;
    for (const CalendarInfo& calendar : calendars) {
        included += calendar.included ? 1 : 0;
    }
    return "Calendars · " + std::to_string(included) + " selected";
}

// The limit counts included calendars only: with flags yes, no, yes, yes, yes the result holds the
// first, third and fourth colours.
std::vector<std::uint32_t> calendarDots(const std::vector<CalendarInfo>& calendars) {
    constexpr std::size_t dotLimit = 3;
    std::vector<std::uint32_t> colours;
    for (const CalendarInfo& calendar : calendars) {
        if (colours.size() == dotLimit) {
            break;
        }
        if (calendar.included) {
            colours.push_back(calendar.colorHex);
        }
    }
    return colours;
}

UpcomingWhen upcomingWhen(const CalendarMeeting& event, const platform::Date& now,
                          const platform::Calendar& calendar) {
    UpcomingWhen when{Timeline::dayTitle(event.start, now, calendar), std::nullopt};
    if (HomePageModel::startsToday(event.start, now, calendar)) {
        when.withCountdown = when.dayTitle + " · " + meetingCountdown(event.start, now);
    }
    return when;
}

std::optional<std::string> attendeeText(const std::vector<std::string>& attendees) {
    if (attendees.empty()) {
        return std::nullopt;
    }
    std::string text = "with ";
    for (std::size_t index = 0; index < attendees.size(); ++index) {
        text += (index == 0 ? "" : ", ") + attendees[index];
    }
    return text;
}

bool recordEnabled(const std::optional<ActiveMeeting>& active) {
    return !active.has_value();
}

bool isLive(const MeetingRow& row, const std::optional<ActiveMeeting>& active) {
    // The id alone is not enough: an active meeting in another state is not live, though
    // recordEnabled still refuses a new recording.
    return active && active->id == row.id && active->state == Meeting::State::recording;
}

RecordedLook recordedLook(const MeetingRow& row, const MeetingLifecycle& status,
                          const std::optional<ActiveMeeting>& active,
                          const std::optional<platform::UUID>& unclosed) {
    RecordedLook look;
    // An empty `unclosed` differs from every id, so without one this is just isLive.
    look.live = isLive(row, active) && unclosed != row.id;
    // Comes before the status switch, which would otherwise set the second line. Once the row's
    // own lifecycle has left recording, the status decides again, but the row still does not count
    // as live.
    if (unclosed == row.id && row.lifecycle.state == Meeting::State::recording) {
        look.secondLine = RecordingFailureText::endNotStored;
        look.height = 64;
        return look;
    }
    switch (status.value()) {
    case MeetingLifecycle::Case::recording:
    case MeetingLifecycle::Case::outlineChanged:
    case MeetingLifecycle::Case::ready:
    case MeetingLifecycle::Case::generate:
        look.secondLine = row.preview;
        break;
    default:
        look.secondLine = status.message();
        break;
    }
    // Tests whether a second line is set, not its text: an empty string would still give 64.
    look.height = look.secondLine ? 64 : 44;
    return look;
}

} // namespace tamsel::app::MeetingRowsModel
