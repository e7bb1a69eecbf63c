/*
 * The meeting history's rules are checked on timelines built by hand: when the list shows, what
 * each row says, which entries come in which order, and where the list scrolls. The helpers build
 * rows at times relative to a fixed moment, group them into a timeline and hand that to the model.
 * The moment and the Berlin calendar are passed into the calls that need them, so the results
 * don't hang on the machine's clock or zone. Tests that compare formatted times also pin the
 * locale for as long as they run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TamselVoice/State/Sidebar/MeetingHistoryModel.h"
#include "tests/Support/ScopedUserLocale.h"

namespace tamsel::app {
namespace {

namespace History = MeetingHistoryModel;

// Defined before the helpers' first use and in this order, as globals in one file are initialized
// from top to bottom. Dereferencing requires the zone to be found.
const platform::Calendar historyCalendar = *platform::Calendar::inTimeZone("Europe/Berlin");
// 2025-06-10 14:00 in Berlin.
const platform::Date historyNow = *platform::Date::fromStoreText("2025-06-10 12:00:00");

platform::Date historyAt(int hour, int minute = 0, int daysBack = 0) {
    // Steps back in whole 86400-second days and then sets the wall-clock time on the day it lands
    // on. historyAt(11, 0, 1) goes from 14:00 on June 10 to 14:00 on June 9, and from there to
    // 11:00. No clock change falls near these dates, so a day is exactly that long.
    return historyCalendar.atTime(historyNow.addingSeconds(-86400.0 * daysBack), hour, minute);
}

// ICU 72 writes a narrow no-break space between the time and the day period.
std::string historyTime(const char* time, const char* period) {
    return std::string(time) + "\u202F" + period;
}

MeetingRow historyRow(std::string title, platform::Date start, std::optional<platform::Date> end) {
    // Each row gets a fresh random id, so a test that selects a row or makes it the active meeting
    // has to take the id from the row itself. An end of nullopt makes a meeting that is still
    // going on.
    return MeetingRow::make(platform::UUID::random(), std::move(title), "", start, std::nullopt, std::nullopt,
                            end, {});
}

CalendarMeeting historyEvent() {
    // Starts an hour after historyNow, so it still lies ahead. Its id is the one the event
    // selections in these tests use.
    return {"evt-1", "Design review", historyAt(15), historyAt(16), {}, std::nullopt, std::nullopt};
}

MeetingTimeline historyTimeline(std::optional<TimelineItem> focus, std::vector<MeetingRow> today,
                                std::vector<MeetingRow> earlier) {
    MeetingTimeline timeline{std::move(focus), {}};
    // A day is added only when it has rows, so empty lists leave no heading without rows below it,
    // and a timeline given nothing at all has no days.
    if (!today.empty()) {
        timeline.recordedDays.push_back({historyCalendar.startOfDay(historyNow), std::move(today)});
    }
    if (!earlier.empty()) {
        // Added after today, which puts the newer day first. All the rows passed as earlier land
        // under June 9, whatever their own start times say.
        timeline.recordedDays.push_back(
            {historyCalendar.startOfDay(historyNow.addingSeconds(-86400)), std::move(earlier)});
    }
    return timeline;
}

TEST(MeetingHistoryModelTest, TheHistoryShowsOnMeetingsOrBesideAMeetingOrEventPage) {
    const MeetingRow row = historyRow("Standup", historyAt(9), historyAt(9, 30));
    const MeetingTimeline some = historyTimeline(std::nullopt, {row}, {});
    const MeetingTimeline none;
    const WindowSelection meeting = WindowSelection::meeting(row.id);
    const WindowSelection event = WindowSelection::event("evt-1");
    const WindowSelection dictation = WindowSelection::dictation(platform::UUID::random());
    struct ShowCase {
        const char* name;
        std::optional<WindowSelection> selection;
        SidebarSection section;
        std::string query;
        // Points at one of the two timelines above, which outlive the cases.
        const MeetingTimeline* timeline;
        bool shows;
    };
    // An open meeting or event page shows the history in any of the sections tried, even with a
    // query typed. Without a page it takes the Meetings section and an empty query. An empty
    // timeline hides it in both situations.
    const ShowCase cases[] = {
        {"Home without a page", std::nullopt, SidebarSection::home, "", &some, false},
        {"Meetings without page or query", std::nullopt, SidebarSection::meetings, "", &some, true},
        {"Meetings with a query", std::nullopt, SidebarSection::meetings, "budget", &some, false},
        {"a meeting page on Home with a query", meeting, SidebarSection::home, "budget", &some, true},
        {"an event page on Vocabulary", event, SidebarSection::vocabulary, "", &some, true},
        {"a dictation page", dictation, SidebarSection::dictations, "", &some, false},
        {"an empty timeline on Meetings", std::nullopt, SidebarSection::meetings, "", &none, false},
        {"an empty timeline with a meeting page", meeting, SidebarSection::meetings, "", &none, false},
    };
    for (const ShowCase& item : cases) {
        EXPECT_EQ(History::shows(item.selection, item.section, item.query, *item.timeline), item.shows)
            << item.name;
    }
}

TEST(MeetingHistoryModelTest, QuietStatusesShowTheStartAndLengthOthersTheirMessage) {
    // Has to exist before the first time is formatted, since the expected "AM" and "PM" come from
    // this locale. It lasts until the test ends.
    const tamsel::testing::ScopedUserLocale locale("en_US");
    const MeetingRow row = historyRow("Standup", historyAt(9), historyAt(9, 47));
    // 9:00 to 9:47 gives 47 minutes, set off from the time by two spaces.
    const std::string timeAndLength = historyTime("9:00", "AM") + "  47 min";
    struct MetadataCase {
        const char* name;
        MeetingLifecycle lifecycle;
        std::string metadata;
    };
    const MetadataCase cases[] = {
        {"recording", MeetingLifecycle::recording(true), timeAndLength},
        {"outline changed", MeetingLifecycle(MeetingLifecycle::Case::outlineChanged), timeAndLength},
        {"ready", MeetingLifecycle(MeetingLifecycle::Case::ready), timeAndLength},
        {"generate", MeetingLifecycle(MeetingLifecycle::Case::generate), timeAndLength},
        {"writing", MeetingLifecycle(MeetingLifecycle::Case::writing), "Writing notes\u2026"},
        {"transcript incomplete", MeetingLifecycle::transcriptIncomplete("The model stopped."),
         "Audio saved. Transcript incomplete. The model stopped."},
    };
    for (const MetadataCase& item : cases) {
        // The lifecycle is passed beside the row and not read from it, so one row serves all the
        // cases and only the status varies.
        EXPECT_EQ(History::recordedMetadata(row, item.lifecycle, historyNow, historyCalendar), item.metadata)
            << item.name;
    }
    // An upcoming event shows its day and start but no length, although this one has an end an
    // hour later.
    EXPECT_EQ(History::upcomingMetadata(historyEvent(), historyNow, historyCalendar),
              "Today \u00B7 " + historyTime("3:00", "PM"));
}

TEST(MeetingHistoryModelTest, EntriesListTheFocusGroupTheNowLineAndTheDaysInOrder) {
    const tamsel::testing::ScopedUserLocale locale("en_US");
    // Started at 13:30 and has no end, so its length is counted up to historyNow.
    const MeetingRow live = historyRow("Live call", historyAt(13, 30), std::nullopt);
    const MeetingRow today = historyRow("Standup", historyAt(9), historyAt(9, 15));
    const MeetingRow yesterday = historyRow("Retro", historyAt(11, 0, 1), historyAt(12, 0, 1));
    const ActiveMeeting active{live.id, live.title, live.startedAt, Meeting::State::recording};
    // Reports ready for the live row too, so what marks that row as recording in the first list
    // has to come from the active meeting.
    const auto ready = [](const MeetingRow&) { return MeetingLifecycle(MeetingLifecycle::Case::ready); };

    const std::vector<History::Entry> recording =
        History::entries(historyTimeline(TimelineItem::recorded(live), {today}, {yesterday}),
                         WindowSelection::meeting(live.id), active, ready, historyNow, historyCalendar);
    // Stops the test if the count is off, so the indexing below stays in range. The seven are the
    // focus heading and its row, the now line, then Today and Yesterday with a heading and a row
    // each.
    ASSERT_EQ(recording.size(), 7U);
    EXPECT_EQ(std::get<History::Heading>(recording[0]), (History::Heading{"Recording", 0}));
    const auto& liveRow = std::get<History::Row>(recording[1]);
    EXPECT_TRUE(liveRow.live);
    EXPECT_TRUE(liveRow.selected);
    // Three values are in use: false for a recorded row that can't be deleted now, true for one
    // that can, and nullopt for a calendar event, which has no delete at all.
    EXPECT_EQ(liveRow.deleteEnabled, false);
    // 13:30 to 14:00, the fixed present, makes 30 minutes.
    EXPECT_EQ(liveRow.metadata, historyTime("1:30", "PM") + "  30 min");
    EXPECT_TRUE(std::holds_alternative<History::NowLine>(recording[2]));
    EXPECT_EQ(std::get<History::Heading>(recording[3]), (History::Heading{"Today", 0}));
    EXPECT_EQ(std::get<History::Row>(recording[4]).deleteEnabled, true);
    EXPECT_FALSE(std::get<History::Row>(recording[4]).live);
    EXPECT_EQ(std::get<History::Heading>(recording[5]), (History::Heading{"Yesterday", 8}));
    EXPECT_EQ(std::get<History::Row>(recording[6]).title, "Retro");

    // Once it has stopped, the row is no longer live but stays undeletable while it is the active one.
    ActiveMeeting finishing = active;
    finishing.state = Meeting::State::processing;
    // With no focus the active meeting is an ordinary row under its day, so index 1 is the row
    // after the day's heading. Being live follows the recording state, while the block on deleting
    // follows the active meeting's id.
    const auto stopped = History::entries(historyTimeline(std::nullopt, {live}, {}), std::nullopt, finishing,
                                          ready, historyNow, historyCalendar);
    EXPECT_FALSE(std::get<History::Row>(stopped[1]).live);
    EXPECT_EQ(std::get<History::Row>(stopped[1]).deleteEnabled, false);

    // Stopped for want of room but not closed, still the active one: not live, and its group says so.
    const auto notClosed = [](const MeetingRow&) {
        return MeetingLifecycle(MeetingLifecycle::Case::notClosed);
    };
    // The active meeting still says recording here, yet the lifecycle wins: the row is not live,
    // and it shows the status message instead of a time and length.
    const auto unclosed = History::entries(historyTimeline(TimelineItem::recorded(live), {}, {}),
                                           std::nullopt, active, notClosed, historyNow, historyCalendar);
    EXPECT_EQ(std::get<History::Heading>(unclosed[0]), (History::Heading{"Recording stopped", 0}));
    EXPECT_FALSE(std::get<History::Row>(unclosed[1]).live);
    EXPECT_EQ(std::get<History::Row>(unclosed[1]).metadata,
              MeetingLifecycle(MeetingLifecycle::Case::notClosed).message());

    const auto upcoming =
        History::entries(historyTimeline(TimelineItem::upcoming(historyEvent()), {}, {}),
                         WindowSelection::event("evt-1"), std::nullopt, ready, historyNow, historyCalendar);
    // No recorded days, so only the focus group and what follows it are left. Yet again the count
    // is asserted before the entries are indexed.
    ASSERT_EQ(upcoming.size(), 3U);
    EXPECT_EQ(std::get<History::Heading>(upcoming[0]).text, "Next meeting");
    const auto& next = std::get<History::Row>(upcoming[1]);
    EXPECT_EQ(next.metadata, "Today \u00B7 " + historyTime("3:00", "PM"));
    EXPECT_TRUE(next.selected);
    EXPECT_EQ(next.deleteEnabled, std::nullopt);
}

TEST(MeetingHistoryModelTest, OpeningAPageScrollsToItsRowClosingItToTheTop) {
    // Opening any page asks for its row, and closing one, given as nullopt, goes back to the top.
    EXPECT_EQ(History::onSelection(WindowSelection::event("evt-1")), History::Scroll::selection);
    EXPECT_EQ(History::onSelection(std::nullopt), History::Scroll::top);
    const std::optional<WindowSelection> page = WindowSelection::event("evt-1");
    // The arguments are the focus before, the focus after and the open page. The list jumps to the
    // top only when a focus appears where there was none and no page is open; an open page, a swap
    // of one focus for another and a focus that goes away all leave the scroll alone.
    EXPECT_EQ(History::onFocus(std::nullopt, "meeting-1", std::nullopt), History::Scroll::top);
    EXPECT_EQ(History::onFocus(std::nullopt, "meeting-1", page), History::Scroll::none);
    EXPECT_EQ(History::onFocus("event-1", "meeting-1", std::nullopt), History::Scroll::none);
    EXPECT_EQ(History::onFocus("event-1", std::nullopt, std::nullopt), History::Scroll::none);
}

} // namespace
} // namespace tamsel::app
