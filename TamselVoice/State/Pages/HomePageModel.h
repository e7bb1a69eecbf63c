#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Core/Model/Dictation.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/Home/HomeDay.h"
#include "TamselVoice/State/ShortcutAccess.h"
#include "TamselVoice/State/SpeechSpan.h"

namespace tamsel::app {

// What the home page shows, decided without a display.
namespace HomePageModel {

// The shortcut reminder beside today's date: how to dictate and which shortcut's cap to draw.
struct DictateHint {
    std::string text;
    // None: an empty cap, or the legend.
    std::optional<Shortcut> keycap;
    // Where the desktop holds the keys, its own name of the keys it bound.
    std::string legend;

    friend bool operator==(const DictateHint&, const DictateHint&) = default;
};
// "Hold to dictate" with the hold shortcut when one is set, else "Press to dictate" with the toggle's;
// where the desktop holds the keys, what it bound, or the command and where to bind it.
DictateHint dictateHint(const std::optional<Shortcut>& hold, const std::optional<Shortcut>& toggle,
                        const ShortcutAccess& access = {});

// The words of a text: the pieces between whitespace characters, empty pieces dropped.
std::int64_t wordCount(const std::string& text);

// One span per dictation (its length back from when it was stored, its delivered text's words, the
// user's channel), in the list's order, then today's meeting speech unchanged.
std::vector<SpeechSpan> allSpeech(const std::vector<Dictation>& dictations,
                                  const std::vector<SpeechSpan>& homeSpeech);

// The next-meeting area: the row of the first upcoming meeting still running or to come, the calendar
// prompt while access was never asked, a line while access is granted, nothing when it was refused.
struct NextMeetingRow {
    CalendarMeeting meeting;
};
struct AllowCalendarPrompt {};
struct NoMoreMeetings {
    std::string text;
};
struct NothingNext {};
using NextMeeting = std::variant<NextMeetingRow, AllowCalendarPrompt, NoMoreMeetings, NothingNext>;
NextMeeting nextMeeting(const std::vector<CalendarMeeting>& upcoming, CalendarFeed::Access access,
                        const HomeDay& day, const platform::Date& now);

// Whether `start` lies on the local day of `now`.
bool startsToday(const platform::Date& start, const platform::Date& now, const platform::Calendar& calendar);
// "Up next" for a meeting today, else the day title of its start ("Tomorrow").
std::string upNextLabel(const CalendarMeeting& meeting, const platform::Date& now,
                        const platform::Calendar& calendar);

// The privacy note under the lessons.
std::string privacyNote();

} // namespace HomePageModel

} // namespace tamsel::app
