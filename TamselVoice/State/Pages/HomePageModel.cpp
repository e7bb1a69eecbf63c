/*
 * Decides the home page's shortcut hint, speech spans, next-meeting area and labels from the
 * values handed in; the time comes as `now` rather than from a clock. In the hint and the
 * next-meeting area the first check that matches returns, so the order of the checks is their
 * priority.
 */
#include "TamselVoice/State/Pages/HomePageModel.h"

#include "Platform/Text/WhitespaceRuns.h"
#include "TamselVoice/State/Timeline.h"

namespace tamsel::app::HomePageModel {

DictateHint dictateHint(const std::optional<Shortcut>& hold, const std::optional<Shortcut>& toggle,
                        const ShortcutAccess& access) {
    // A hint from the desktop outranks both shortcuts, even when they are set.
    if (const std::optional<ShortcutAccess::DictateHint> desktops = access.dictateHint()) {
        return {desktops->text, desktops->keycap.shortcut, desktops->keycap.legend};
    }
    if (hold) {
        return {"Hold to dictate", hold};
    }
    // The toggle may be unset too; the text then stands with no keycap.
    return {"Press to dictate", toggle};
}

std::int64_t wordCount(const std::string& text) {
    return static_cast<std::int64_t>(platform::nonWhitespaceRunCount(text));
}

std::vector<SpeechSpan> allSpeech(const std::vector<Dictation>& dictations,
                                  const std::vector<SpeechSpan>& homeSpeech) {
    std::vector<SpeechSpan> spans;
    spans.reserve(dictations.size() + homeSpeech.size());
    for (const Dictation& dictation : dictations) {
        // The creation time is the end of the span: 90,000 ms stored at 10:00:00 runs from
        // 9:58:30. Dividing as a double keeps fractions of a second.
        spans.push_back({dictation.createdAt.addingSeconds(-double(dictation.durationMs) / 1000),
                         dictation.createdAt, Segment::Channel::you, wordCount(dictation.text())});
    }
    spans.insert(spans.end(), homeSpeech.begin(), homeSpeech.end());
    return spans;
}

NextMeeting nextMeeting(const std::vector<CalendarMeeting>& upcoming, CalendarFeed::Access access,
                        const HomeDay& day, const platform::Date& now) {
    // The first match wins without comparing starts, so the list must come in order of start for
    // the row to be the nearest meeting.
    for (const CalendarMeeting& meeting : upcoming) {
        // The list is recomputed now and then; one that ended since is skipped.
        if (meeting.end > now) {
            return NextMeetingRow{meeting};
        }
    }
    // Access matters only once no meeting is left to show; a meeting found above is shown whatever
    // the access.
    if (access == CalendarFeed::Access::notDetermined) {
        return AllowCalendarPrompt{};
    }
    if (access == CalendarFeed::Access::granted) {
        return NoMoreMeetings{day.events.empty() ? "No meetings on your calendar today."
                                                 : "No more meetings today."};
    }
    return NothingNext{};
}

bool startsToday(const platform::Date& start, const platform::Date& now, const platform::Calendar& calendar) {
    // Compares the starts of the two local days, so 23:50 and 00:10 the next morning differ though
    // only twenty minutes apart.
    return calendar.startOfDay(start) == calendar.startOfDay(now);
}

std::string upNextLabel(const CalendarMeeting& meeting, const platform::Date& now,
                        const platform::Calendar& calendar) {
    if (startsToday(meeting.start, now, calendar)) {
        return "Up next";
    }
    return Timeline::dayTitle(meeting.start, now, calendar);
}

std::string privacyNote() {
    return "Speech becomes text on this computer. Only the text, never the audio, goes to Tamsel Voice’s "
           "cloud service for cleanup and notes. Audio never leaves.";
}

} // namespace tamsel::app::HomePageModel
