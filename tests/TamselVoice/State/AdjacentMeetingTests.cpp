/*
 * Checks which neighbour adjacentMeeting finds in the timeline that joins calendar events and
 * recorded meetings. The fixture gives it three items, in time order: the older meeting, the
 * event, and the meeting that starts with the event. A step of 1 goes to the later item and -1 to
 * the earlier one, counted from the current selection, so each check depends on the applySelection
 * before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

class AdjacentMeetingTest : public AppStateTest {
protected:
    // An upcoming event and a recorded meeting of one start, tomorrow, and an older meeting.
    void SetUp() override {
        // The event and the meeting share this one value, so their starts are exactly equal and
        // only the kind of item can decide their order.
        const platform::Date start = platform::Date::fromSecondsSince1970(
            std::floor(platform::Date::now().secondsSince1970()) + 86'400);
        older_ =
            MeetingRow::make(platform::UUID::random(), "Older", "", platform::Date::fromSecondsSince1970(100),
                             std::nullopt, std::nullopt, std::nullopt, {});
        sameStart_ = MeetingRow::make(platform::UUID::random(), "Same", "", start, std::nullopt, std::nullopt,
                                      std::nullopt, {});
        // Both lists are set directly, without applyMeetingRows or applyCalendar, so the timeline
        // is built from just these items.
        state_.meetingRows.set({sameStart_, older_});
        state_.upcoming.set(
            {CalendarMeeting{"evt-1",
                             "Plan",
                             start,
                             platform::Date::fromSecondsSince1970(start.secondsSince1970() + 1800),
                             {"a@example.com"},
                             std::nullopt,
                             std::nullopt}});
    }

    MeetingRow older_;
    MeetingRow sameStart_;
};

TEST_F(AdjacentMeetingTest, AnEventPrecedesAMeetingOfTheSameStart) {
    state_.applySelection(WindowSelection::event("evt-1"));
    // The event sits between the two meetings, so both directions are checked from it; the step
    // back from sameStart_ then confirms the tie from the other side.
    EXPECT_EQ(state_.adjacentMeeting(1), WindowSelection::meeting(sameStart_.id));
    EXPECT_EQ(state_.adjacentMeeting(-1), WindowSelection::meeting(older_.id));
    state_.applySelection(WindowSelection::meeting(sameStart_.id));
    EXPECT_EQ(state_.adjacentMeeting(-1), WindowSelection::event("evt-1"));
}

TEST_F(AdjacentMeetingTest, NoneAtEitherEndNorWithNothingOrADictationSelected) {
    // Nothing is selected yet, so there is no place to step from.
    EXPECT_EQ(state_.adjacentMeeting(1), std::nullopt);
    state_.applySelection(WindowSelection::meeting(older_.id));
    EXPECT_EQ(state_.adjacentMeeting(-1), std::nullopt);
    state_.applySelection(WindowSelection::meeting(sameStart_.id));
    EXPECT_EQ(state_.adjacentMeeting(1), std::nullopt);
    // A dictation has no place in this timeline, so neither direction leads anywhere although the
    // meetings are still there.
    state_.applySelection(WindowSelection::dictation(platform::UUID::random()));
    EXPECT_EQ(state_.adjacentMeeting(1), std::nullopt);
    EXPECT_EQ(state_.adjacentMeeting(-1), std::nullopt);
}

TEST_F(AdjacentMeetingTest, ReadingTheTimelineObservesTheMinute) {
    // Notices reads once when it is built, and that read is what ties the scope to the minute.
    Notices timeline([&] { state_.meetingTimeline(); });
    state_.minute.set(platform::Date::fromSecondsSince1970(60));
    EXPECT_EQ(timeline.count(), 1);
}

} // namespace
} // namespace tamsel::app::testing
