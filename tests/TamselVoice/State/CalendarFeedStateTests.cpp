/*
 * Checks how AppState takes in calendar snapshots, meeting rows, minute ticks and vocabulary, and
 * what each one changes elsewhere: the selection, the offer, the upcoming list or the speech
 * cache. A test applies one input, then a second that is equal or slightly different, and compares
 * the outcome. Where queued steps are counted, earlier work has to be settled first, or it would
 * be counted too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using CalendarFeedStateTest = AppStateTest;

// Far ahead, so the snapshot's own recomputation against the real clock keeps every meeting.
const platform::Date feedNow = platform::Date::fromSecondsSince1970(4'000'000'000);

// Takes the end, not the start, because the end decides whether an event is still upcoming; the
// start is set half an hour before it.
CalendarMeeting feedEvent(std::string id, platform::Date end) {
    return CalendarMeeting{std::move(id), "Planning",  end.addingSeconds(-1800), end, {"a@example.com"},
                           std::nullopt,  std::nullopt};
}

CalendarFeed::Snapshot grantedSnapshot(std::vector<CalendarMeeting> meetings) {
    return CalendarFeed::Snapshot{CalendarFeed::Access::granted, std::move(meetings), {}};
}

// The event id is what ties a row to a calendar event. Each call makes a new id, so an update of a
// row has to change the existing row and apply it again.
MeetingRow feedRow(std::string title, std::optional<std::string> eventID = std::nullopt,
                   std::optional<platform::Date> endedAt = std::nullopt) {
    return MeetingRow::make(platform::UUID::random(), std::move(title), "", feedNow.addingSeconds(-7200),
                            std::nullopt, std::move(eventID), endedAt, {});
}

TEST_F(CalendarFeedStateTest, ASnapshotWithoutTheSelectedEventClearsTheSelection) {
    state_.applyCalendar(grantedSnapshot({feedEvent("evt-1", feedNow), feedEvent("evt-2", feedNow)}));
    state_.applySelection(WindowSelection::event("evt-1"));
    settle();

    // This snapshot drops only the event that is not selected, so the selection must hold; the
    // next one drops the selected event.
    state_.applyCalendar(grantedSnapshot({feedEvent("evt-1", feedNow)}));
    EXPECT_EQ(state_.selection.get(), WindowSelection::event("evt-1"));
    EXPECT_EQ(state_.calendarAccess.get(), CalendarFeed::Access::granted);

    state_.applyCalendar(grantedSnapshot({feedEvent("evt-2", feedNow)}));
    EXPECT_EQ(state_.selection.get(), std::nullopt);
    EXPECT_EQ(state_.calendarMeetings.get(), std::vector{feedEvent("evt-2", feedNow)});
}

TEST_F(CalendarFeedStateTest, AnOfferWhoseEventVanishedKeepsItsApplicationOrGoes) {
    const struct {
        std::string source;
        std::optional<Offer> after;
    } cases[] = {
        {"Zoom", Offer{"Zoom", std::nullopt}},
        {"", std::nullopt},
    };
    for (const auto& item : cases) {
        // Each round applies the calendar and the offer afresh, so the first case leaves nothing
        // behind for the second.
        state_.applyCalendar(grantedSnapshot({feedEvent("evt-1", feedNow)}));
        state_.applyOffer(Offer{item.source, feedEvent("evt-1", feedNow)});
        // The granted but empty snapshot takes the event away. The offer from "Zoom" then stays,
        // without its meeting.
        state_.applyCalendar(grantedSnapshot({}));
        EXPECT_EQ(state_.offer.get(), item.after) << "source «" << item.source << "»";
    }
}

TEST_F(CalendarFeedStateTest, UpcomingMeetingsEndAfterNowAndHaveNoRecording) {
    // One millisecond past now is enough to count as upcoming, while an end exactly at now is not.
    const platform::Date later = feedNow.addingSeconds(0.001);
    state_.applyCalendar(grantedSnapshot(
        {feedEvent("ends-now", feedNow), feedEvent("ends-later", later), feedEvent("recorded", later)}));
    // The row removes the event through its event id "recorded"; the title plays no part in the
    // match.
    state_.applyMeetingRows({feedRow("Recorded", "recorded")});

    // By the real clock "ends-now" would still lie ahead, so only this call with a fixed time puts
    // it on the border.
    state_.recomputeUpcoming(feedNow);
    EXPECT_EQ(state_.upcoming.get(), std::vector{feedEvent("ends-later", later)});
}

TEST_F(CalendarFeedStateTest, EqualRowsAgainStartNothing) {
    state_.windowVisible.set(true);
    const std::vector<MeetingRow> rows{feedRow("Weekly sync")};
    state_.applyMeetingRows(rows);
    // Clears whatever the first apply queued, so the zeros below speak for the second apply alone.
    settle();
    Notices notices([&] {
        state_.meetingRows.get();
        state_.upcoming.get();
        state_.homeSpeech.get();
    });

    state_.applyMeetingRows(rows);
    EXPECT_EQ(queue_.runUntilIdle(), 0U);
    EXPECT_EQ(executor_.pendingCount(), 0U);
    EXPECT_EQ(notices.count(), 0);
}

TEST_F(CalendarFeedStateTest, ARowThatEndsLosesItsCachedSpansAndANewTitleKeepsThem) {
    MeetingRow row = feedRow("Weekly sync");
    state_.applyMeetingRows({row});
    const std::vector<SpeechSpan> spans{
        SpeechSpan{feedNow, feedNow.addingSeconds(2), Segment::Channel::you, 3}};
    // The cache is keyed by the row's id, so the spans can be followed through the changes of one
    // row.
    state_.speechCache[row.id] = spans;

    row.title = "Weekly sync, renamed";
    state_.applyMeetingRows({row});
    EXPECT_EQ(state_.speechCache.at(row.id), spans);

    // The id and the new title stay; going from no end to an end is what makes the cached spans
    // stale.
    row.endedAt = feedNow;
    state_.applyMeetingRows({row});
    EXPECT_FALSE(state_.speechCache.contains(row.id));

    // A row first seen already ended counts as ended too.
    const MeetingRow ended = feedRow("Retro", std::nullopt, feedNow);
    // Cached under an id the state has not yet seen in its rows, so there is no earlier row
    // without an end to compare with.
    state_.speechCache[ended.id] = spans;
    state_.applyMeetingRows({row, ended});
    EXPECT_FALSE(state_.speechCache.contains(ended.id));
}

TEST_F(CalendarFeedStateTest, AMinuteTickChangesOnlyTheMinuteAndANewDayEmptiesTheCache) {
    tamsel::testing::ScopedEnvironment environment;
    // A new day is judged by local time, so the zone is fixed. In UTC the last tick, 23:33, would
    // still fall on the same day as the first, 19:33.
    environment.set("TZ", "Europe/Berlin");
    const platform::Date lateEvening = platform::Date::fromSecondsSince1970(1'766'000'000); // 20:33 in Berlin
    state_.applyMinute(lateEvening);
    state_.speechCache[platform::UUID::random()] = {};
    // The minute is left out of this scope because it does change; the other three fields must not
    // follow it.
    Notices others([&] {
        state_.homeSpeech.get();
        state_.meetingRows.get();
        state_.upcoming.get();
    });

    state_.applyMinute(lateEvening.addingSeconds(60));
    EXPECT_EQ(state_.minute.get(), lateEvening.addingSeconds(60));
    EXPECT_EQ(state_.speechCache.size(), 1U);
    EXPECT_EQ(others.count(), 0);

    // 20:33 plus four hours is 00:33 of the next day in Berlin, so the cached spans belong to a
    // day that is over.
    state_.applyMinute(lateEvening.addingSeconds(4 * 3600)); // past midnight in Berlin
    EXPECT_TRUE(state_.speechCache.empty());
}

TEST_F(CalendarFeedStateTest, ANewVocabularyRebuildsTheNotepadsTurnsAndAnEqualOneDoesNothing) {
    const Meeting meeting = insertedMeeting();
    state_.applyActiveMeeting(
        ActiveMeeting{meeting.id, meeting.title, meeting.startedAt, Meeting::State::recording});
    // Making the meeting active may start work of its own, which must not mix with the counts
    // below.
    settle();
    const std::vector<VocabularyEntry> entries{
        VocabularyEntry{platform::UUID::random(), "Tamsel", std::nullopt}};

    state_.applyVocabulary(entries);
    EXPECT_EQ(state_.vocabulary.get(), entries);
    // One step runs on the main queue, and afterwards one job waits on the executor: the turns are
    // rebuilt once, not once for each stage.
    EXPECT_EQ(queue_.runUntilIdle(), 1U);
    EXPECT_EQ(executor_.pendingCount(), 1U);
    settle();

    // The same vector is applied again, random id included, so it equals the stored one and queues
    // nothing.
    state_.applyVocabulary(entries);
    EXPECT_EQ(queue_.runUntilIdle(), 0U);
    EXPECT_EQ(executor_.pendingCount(), 0U);
}

} // namespace
} // namespace tamsel::app::testing
