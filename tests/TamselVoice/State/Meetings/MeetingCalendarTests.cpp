// Calendar wake-ups that offer starting meetings, and linking recordings to their calendar meetings.
#include <gtest/gtest.h>

#include "tests/TamselVoice/State/Meetings/MeetingCoordinatorTestSupport.h"

namespace tamsel::app::testing {
namespace {

class MeetingCalendarTest : public MeetingCoordinatorTest {
protected:
    MeetingCalendarTest() { makeCoordinator(); }

    // Offsets given to calendarMeeting count from the same manual now() that is passed here. The
    // settle lets work queued for the new list run before a test moves the clock.
    void showCalendar(std::vector<CalendarMeeting> meetings) {
        state_.calendarMeetings.set(std::move(meetings));
        state_.recomputeUpcoming(now());
        settle();
    }
};

TEST_F(MeetingCalendarTest, TwoMeetingsStartingAtOneWakeOfferOnlyTheLaterStarting) {
    const CalendarMeeting earlier = calendarMeeting("ev-1", "Standup", 10, 900);
    const CalendarMeeting later = calendarMeeting("ev-2", "Design review", 20, 1800);
    showCalendar({earlier, later});
    // One jump passes both starts, at 10 and 20 seconds, so a single wake finds both meetings due.
    advance(std::chrono::seconds(30));
    ASSERT_TRUE(settleUntil([&] { return state_.offer.get().has_value(); }));
    // The empty name marks an offer made from the calendar; a detected call puts its app there, as
    // below.
    EXPECT_EQ(state_.offer.get(), (Offer{"", later}));
    // Gives a second notification the chance to arrive, so that the count of one means something.
    settle();
    ASSERT_EQ(notifications_->added().size(), 1u);
    EXPECT_EQ(notifications_->added()[0].title, "Design review is starting");
    EXPECT_EQ(notifications_->added()[0].body, "Record it? Let everyone know first.");

    // The one not offered can still be offered for a call detected during it.
    coordinator_->dismissOffer();
    state_.calendarMeetings.set({earlier});
    coordinator_->meetingDetected("CallApp");
    EXPECT_EQ(state_.offer.get(), (Offer{"CallApp", earlier}));
}

TEST_F(MeetingCalendarTest, ACalendarOfferLeftAloneGoesAtItsMeetingsEndADetectedOneStays) {
    // Runs from 10 to 70 seconds from now, so the two advances below land exactly on its start and
    // its end.
    const CalendarMeeting review = calendarMeeting("ev-1", "Design review", 10, 70);
    showCalendar({review});
    advance(std::chrono::seconds(10));
    ASSERT_TRUE(settleUntil([&] { return state_.offer.get().has_value(); }));
    advance(std::chrono::seconds(60));
    ASSERT_TRUE(settleUntil([&] { return !state_.offer.get().has_value(); }));
    EXPECT_EQ(notifications_->removals().back(), "pending:meeting-offer");

    // Already under way and ending in 30 seconds; the advance of 40 goes 10 seconds past its end,
    // yet the detected offer must remain.
    const CalendarMeeting sync = calendarMeeting("ev-2", "Weekly sync", -60, 30);
    showCalendar({sync});
    coordinator_->meetingDetected("CallApp");
    advance(std::chrono::seconds(40));
    settleBriefly();
    EXPECT_EQ(state_.offer.get(), (Offer{"CallApp", sync}));
}

TEST_F(MeetingCalendarTest, AMeetingUnderWayAtLaunchOrWhileRecordingIsNotOfferedByTheWake) {
    showCalendar({calendarMeeting("ev-1", "Weekly sync", -60, 600)});
    advance(std::chrono::seconds(60));
    settleBriefly();
    EXPECT_EQ(state_.offer.get(), std::nullopt);

    startRecording();
    // Its start is still ahead, as in the tests where the wake makes an offer, so here it is the
    // recording that holds the offer back.
    showCalendar({calendarMeeting("ev-2", "Design review", 10, 600)});
    advance(std::chrono::seconds(10));
    settleBriefly();
    EXPECT_EQ(state_.offer.get(), std::nullopt);
}

TEST_F(MeetingCalendarTest, RecordingAnEventLinksItAndMovesTheEventsPageToTheMeeting) {
    const CalendarMeeting review = calendarMeeting("ev-1", "Design review", -60, 1800);
    const Meeting meeting = insertedMeeting("Design review");
    // The recorder hands out the id of a row already in the store; a random id would leave no
    // stored meeting to link.
    recorder_->ids = {meeting.id};
    state_.applySelection(WindowSelection::event("ev-1"));
    settle();
    coordinator_->startMeeting("", std::nullopt, review);
    settle();
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting.id));
    const auto stored = store_->meeting(meeting.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->meeting.calendarEventID, "ev-1");
    EXPECT_EQ(stored->meeting.attendees, review.attendees);
}

TEST_F(MeetingCalendarTest, AccessGrantedAfterTheStartNamesAndLinksTheMeetingUnlessTheUserRenamedIt) {
    for (const bool renamedMeanwhile : {false, true}) {
        // Both rounds share one fixture, so the state left by the first is put back before the
        // second.
        state_.applyActiveMeeting(std::nullopt);
        state_.calendarAccess.set(CalendarFeed::Access::notDetermined);
        state_.calendarMeetings.set({});
        const CalendarMeeting sync =
            calendarMeeting("ev-" + std::to_string(renamedMeanwhile), "Weekly sync", -60, 1800);
        // The event is absent from the state's list and comes only with the answer to the access
        // request, which is how the link can be made after the start.
        calendar_->snapshot = CalendarFeed::Snapshot{CalendarFeed::Access::granted, {sync}, {}};
        const Meeting meeting = insertedMeeting("Untitled call");
        recorder_->ids = {meeting.id};
        coordinator_->startMeeting("", std::nullopt, std::nullopt);
        // Renamed before the settle, so the new title is in the store by the time the test lets
        // the queued work finish.
        if (renamedMeanwhile) {
            store_->renameMeeting(meeting.id, "My own title");
        }
        settle();
        const auto stored = store_->meeting(meeting.id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->meeting.title, renamedMeanwhile ? "My own title" : "Weekly sync");
        // The rename went straight to the store, so the active meeting keeps the title it was
        // inserted with; the event's title must not replace it. The link below is made in both
        // rounds.
        EXPECT_EQ(state_.activeMeeting.get()->title, renamedMeanwhile ? "Untitled call" : "Weekly sync");
        EXPECT_EQ(stored->meeting.calendarEventID, sync.id);
        EXPECT_EQ(state_.calendarAccess.get(), CalendarFeed::Access::granted);
    }
}

} // namespace
} // namespace tamsel::app::testing
