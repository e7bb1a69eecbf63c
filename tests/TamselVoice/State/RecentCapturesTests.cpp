/*
 * Tests what the app state derives from its meeting rows, dictations and active meeting: the
 * merged list of captures, the item that a calendar meeting opens and the status of a row. The
 * tests set the observable values directly, without the store, and read the result at once, so
 * nothing has to be settled. Times are minutes counted from one fixed instant, which makes the
 * expected order easy to read from the numbers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TamselVoice/State/Home/RecentCapture.h"
#include "TamselVoice/State/MeetingLifecycle.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using RecentCapturesTest = AppStateTest;

platform::Date captureTime(int minutes) {
    return platform::Date::fromSecondsSince1970(1'700'000'000 + minutes * 60.0);
}

MeetingRow captureRow(int minutes, std::optional<std::string> eventID = std::nullopt) {
    return MeetingRow::make(platform::UUID::random(), "Call", "", captureTime(minutes), std::nullopt,
                            std::move(eventID), captureTime(minutes + 30), {});
}

Dictation captureDictation(int minutes) {
    Dictation dictation;
    dictation.id = platform::UUID::random();
    dictation.createdAt = captureTime(minutes);
    dictation.rawText = "raw";
    return dictation;
}

TEST_F(RecentCapturesTest, MeetingsAndDictationsMergeLatestFirstAndAtMostSix) {
    const MeetingRow older = captureRow(10);
    const MeetingRow sameAsDictation = captureRow(20);
    const Dictation tied = captureDictation(20);
    const Dictation latest = captureDictation(30);
    state_.meetingRows.set({older, sameAsDictation});
    state_.dictations.set({tied, latest});
    // A meeting and a dictation share minute 20, and on such a tie the meeting comes first. The
    // order is therefore 30, the meeting at 20, the dictation at 20, then 10.
    EXPECT_EQ(
        state_.recentCaptures(),
        (std::vector<RecentCapture>{{latest.createdAt, WindowSelection::dictation(latest.id)},
                                    {sameAsDictation.startedAt, WindowSelection::meeting(sameAsDictation.id)},
                                    {tied.createdAt, WindowSelection::dictation(tied.id)},
                                    {older.startedAt, WindowSelection::meeting(older.id)}}));

    // Nine captures at minutes 1 to 9. The latest six are 9 down to 4: all five dictations and
    // only the last of the meetings.
    state_.meetingRows.set({captureRow(1), captureRow(2), captureRow(3), captureRow(4)});
    state_.dictations.set({captureDictation(5), captureDictation(6), captureDictation(7), captureDictation(8),
                           captureDictation(9)});
    const std::vector<RecentCapture> captures = state_.recentCaptures();
    ASSERT_EQ(captures.size(), 6U);
    EXPECT_EQ(captures.front().date, captureTime(9));
    EXPECT_EQ(captures.back().date, captureTime(4));
}

TEST_F(RecentCapturesTest, ACalendarMeetingOpensItsRecordingUnderWayElseItsLatestElseTheEvent) {
    const CalendarMeeting event{"evt-1", "Sync",       captureTime(0), captureTime(30),
                                {},      std::nullopt, std::nullopt};
    // No row belongs to evt-1 yet, so the event itself is selected.
    state_.openCalendarMeeting(event);
    EXPECT_EQ(state_.selection.get(), WindowSelection::event("evt-1"));

    const MeetingRow older = captureRow(0, "evt-1");
    const MeetingRow later = captureRow(60, "evt-1");
    const MeetingRow latestOfAnother = captureRow(90, "evt-2");
    // The row at minute 90 is the latest of all but belongs to evt-2, so the one at 60 is opened.
    state_.meetingRows.set({older, later, latestOfAnother});
    state_.openCalendarMeeting(event);
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(later.id));

    // The active meeting wins over the later row at 60, even though it is already being processed
    // and no longer records.
    state_.activeMeeting.set(ActiveMeeting{older.id, "Sync", older.startedAt, Meeting::State::processing});
    state_.openCalendarMeeting(event);
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(older.id));
}

TEST_F(RecentCapturesTest, ARowsStatusFollowsTheRecordingAndTheNotesRun) {
    MeetingRow row = captureRow(0);
    row.lifecycle.state = Meeting::State::ready;
    Notices notices([&] { (void)state_.lifecycle(row); });
    EXPECT_EQ(state_.lifecycle(row), MeetingLifecycle(MeetingLifecycle::Case::generate));

    state_.activeMeeting.set(ActiveMeeting{row.id, "Call", row.startedAt, Meeting::State::recording});
    EXPECT_EQ(state_.lifecycle(row), MeetingLifecycle::recording(false));
    EXPECT_EQ(state_.lifecycle(row).message(), "You can generate notes after the call.");

    state_.activeMeeting.set(std::nullopt);
    state_.enhancementOperations.modify(
        [&](auto& operations) { operations[row.id] = EnhancementOperation::generating; });
    EXPECT_EQ(state_.lifecycle(row), MeetingLifecycle(MeetingLifecycle::Case::writing));
    // Three changes give three notices: the active meeting set, the active meeting cleared and the
    // operation added. The direct calls to lifecycle in between add none.
    EXPECT_EQ(notices.count(), 3);
}

} // namespace
} // namespace tamsel::app::testing
