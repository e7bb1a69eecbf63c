// Starting and stopping recordings: one start at a time, stops during a start, titles and errors.
#include <gtest/gtest.h>

#include "Core/Meetings/MeetingRecorder.h"
#include "Core/Meetings/RecordingFailureText.h"
#include "Core/Model/MeetingLiveUpdate.h"
#include "Platform/Foundation/CancellationError.h"
#include "TamselVoice/State/Detail/MeetingPageModel.h"
#include "TamselVoice/State/Meetings/MeetingLifecycleGroupModel.h"
#include "TamselVoice/State/Pages/MeetingRowsModel.h"
#include "tests/TamselVoice/State/Meetings/MeetingCoordinatorTestSupport.h"

namespace tamsel::app::testing {
namespace {

// Exercises starts, stops, toggling and accepted offers against a fake recorder whose ids, capture
// status and errors are set before the call. An error can show up in two places: the completion
// callback and the meeting error in the UI state, and a cancelled start reaches just the first. A
// stop that fails with the endNotStored text also marks the meeting as unclosed. The page, the
// lifecycle and the rows are then checked against that mark until processing begins or a later
// stop succeeds.
class MeetingStartTest : public MeetingCoordinatorTest {
protected:
    MeetingStartTest() { makeCoordinator(); }

    // Starts with these arguments and settles; the error the start completed with.
    std::exception_ptr start(const std::string& source, const std::optional<std::string>& title,
                             const std::optional<CalendarMeeting>& event) {
        // A null outcome also means success, so `finished` tells a good start from a callback that
        // did not run. The callback writes to these locals by reference, so it has to run within
        // settle(), before they go out of scope.
        std::exception_ptr outcome;
        bool finished = false;
        coordinator_->startMeeting(source, title, event, [&](const std::exception_ptr& error) {
            outcome = error;
            finished = true;
        });
        settle();
        EXPECT_TRUE(finished);
        return outcome;
    }
};

TEST_F(MeetingStartTest, TwoQuickStartsMakeOneRecording) {
    bool secondDone = false;
    coordinator_->startMeeting("", std::nullopt, std::nullopt);
    coordinator_->startMeeting("", std::nullopt, std::nullopt,
                               [&](const std::exception_ptr& error) { secondDone = !error; });
    // Checked before settle(): the second start completes at once and without an error while the
    // first is still under way.
    EXPECT_TRUE(secondDone);
    settle();
    EXPECT_EQ(recorder_->starts.size(), 1u);
    EXPECT_TRUE(state_.activeMeeting.get().has_value());
}

TEST_F(MeetingStartTest, AStopDuringTheStartShowsNoErrorAndNoActiveMeeting) {
    // Begins as an error so that the null checked below can come just from the callback.
    std::exception_ptr started = std::make_exception_ptr(std::runtime_error("not finished"));
    coordinator_->startMeeting("", std::nullopt, std::nullopt,
                               [&](const std::exception_ptr& error) { started = error; });
    // Called before the start has settled. The recorder must still get one stop, and the start has
    // to complete without an error even though no meeting becomes active.
    coordinator_->stopMeeting();
    settle();
    EXPECT_EQ(started, nullptr);
    EXPECT_EQ(recorder_->stops, 1);
    EXPECT_EQ(state_.activeMeeting.get(), std::nullopt);
    EXPECT_EQ(state_.meetingError.get(), std::nullopt);
    // The start is over: the next one records.
    EXPECT_EQ(start("", std::nullopt, std::nullopt), nullptr);
    EXPECT_TRUE(state_.activeMeeting.get().has_value());
}

TEST_F(MeetingStartTest, AFailedStartShowsItsErrorForFiveSecondsACancelledOneShowsNothing) {
    recorder_->startError = std::make_exception_ptr(platform::CancellationError());
    // The cancellation reaches the caller, who may need to know, but puts no text in the UI state.
    EXPECT_TRUE(platform::isCancellation(start("", std::nullopt, std::nullopt)));
    EXPECT_EQ(state_.meetingError.get(), std::nullopt);

    const MeetingRecorder::StartError refused(MeetingRecorder::StartError::alreadyRecording);
    recorder_->startError = std::make_exception_ptr(refused);
    EXPECT_NE(start("", std::nullopt, std::nullopt), nullptr);
    EXPECT_EQ(state_.meetingError.get(), std::string(refused.what()));
    EXPECT_EQ(state_.activeMeeting.get(), std::nullopt);
    // The error text must be gone after five seconds on the test clock.
    advance(std::chrono::seconds(5));
    EXPECT_TRUE(settleUntil([&] { return !state_.meetingError.get(); }));
}

TEST_F(MeetingStartTest, TheTitleComesFromTheCallerTheEventOrTheCalendarMeetingUnderWay) {
    // This event starts in the future, so it can name a recording just by being passed in. The one
    // below began 60 seconds ago and is found through the calendar.
    const CalendarMeeting event = calendarMeeting("ev-1", "Design review", 600, 2400);
    const CalendarMeeting underWay = calendarMeeting("ev-2", "Weekly sync", -60, 1800);
    struct TitleCase {
        const char* name;
        std::optional<std::string> title;
        std::optional<CalendarMeeting> event;
        bool calendarUnderWay;
        std::string expected;
    };
    // A title from the caller wins over both the event and the calendar: "Mine" is kept despite
    // "Design review", and "Standup" despite "Weekly sync". With none of the three the recording
    // is called "Untitled call".
    const TitleCase cases[] = {
        {"neither", std::nullopt, std::nullopt, false, "Untitled call"},
        {"title", "Standup", std::nullopt, true, "Standup"},
        {"event", std::nullopt, event, false, "Design review"},
        {"event and title", "Mine", event, false, "Mine"},
        {"calendar under way", std::nullopt, std::nullopt, true, "Weekly sync"},
    };
    for (const TitleCase& item : cases) {
        // Clears the recording of the previous case, which would otherwise still be active when
        // the next start is made.
        state_.applyActiveMeeting(std::nullopt);
        state_.calendarMeetings.set(item.calendarUnderWay ? std::vector{underWay}
                                                          : std::vector<CalendarMeeting>{});
        ASSERT_EQ(start("", item.title, item.event), nullptr) << item.name;
        // The first of the pair is the title given to the recorder, the second the source.
        EXPECT_EQ(recorder_->starts.back().first, item.expected) << item.name;
        EXPECT_EQ(state_.activeMeeting.get()->title, item.expected) << item.name;
    }
}

TEST_F(MeetingStartTest, TheCaptureStatusOfTheStartIsTheMeetingError) {
    // A text left from earlier, which the status of the new start has to replace. The second start
    // has no status and must clear the text.
    state_.meetingError.set("Call audio only");
    recorder_->status = MeetingCaptureStatus::micOnly;
    start("", std::nullopt, std::nullopt);
    EXPECT_EQ(state_.meetingError.get(), "Mic only");

    state_.applyActiveMeeting(std::nullopt);
    recorder_->status = std::nullopt;
    start("", std::nullopt, std::nullopt);
    EXPECT_EQ(state_.meetingError.get(), std::nullopt);
}

TEST_F(MeetingStartTest, ACaptureThatEndsDuringTheStartShowsNoActiveMeeting) {
    const platform::UUID id = platform::UUID::random();
    // Fixing the id beforehand lets the update below name a meeting whose start has not completed.
    recorder_->ids = {id};
    coordinator_->startMeeting("", std::nullopt, std::nullopt);
    // The end arrives before the start has settled, so it has to be remembered; otherwise the
    // completing start would show a meeting whose capture is already over.
    coordinator_->handle(MeetingLiveUpdate::captureEnded(id));
    settle();
    EXPECT_EQ(state_.activeMeeting.get(), std::nullopt);
}

TEST_F(MeetingStartTest, ToggleStopsARecordingAndStartsWhileTheActiveMeetingProcesses) {
    startRecording();
    coordinator_->toggleMeeting();
    settle();
    EXPECT_EQ(recorder_->stops, 1);
    // The stop alone does not take the meeting out of recording here, so the state is moved on by
    // hand. A meeting in processing no longer counts as a recording to stop, and the second toggle
    // starts a new one.
    state_.applyActiveMeetingState(Meeting::State::processing);
    coordinator_->toggleMeeting();
    settle();
    EXPECT_EQ(recorder_->starts.size(), 2u);
    EXPECT_EQ(state_.activeMeeting.get()->state, Meeting::State::recording);
}

TEST_F(MeetingStartTest, AcceptingAnOfferRecordsItsSourceAndEventAndDismissingClearsTheError) {
    // There is no offer yet, so accepting must start nothing.
    coordinator_->acceptOffer();
    settle();
    EXPECT_TRUE(recorder_->starts.empty());

    const CalendarMeeting event = calendarMeeting("ev-1", "Design review", -60, 2400);
    state_.offer.set(Offer{"CallApp", event});
    coordinator_->acceptOffer();
    settle();
    ASSERT_EQ(recorder_->starts.size(), 1u);
    // The title comes from the offer's event and the source from the app that was detected.
    EXPECT_EQ(recorder_->starts[0], (std::pair<std::string, std::string>("Design review", "CallApp")));
    EXPECT_EQ(state_.offer.get(), std::nullopt);

    // The offer has already been accepted, so this dismissal has none to take back. It must clear
    // the error and remove the notification all the same.
    state_.meetingError.set("Mic only");
    coordinator_->dismissOffer();
    settle();
    EXPECT_EQ(state_.meetingError.get(), std::nullopt);
    EXPECT_EQ(notifications_->removals().back(), "pending:meeting-offer");
}

TEST_F(MeetingStartTest, AFailedStopShowsItsErrorAndPassesItOn) {
    startRecording();
    // The one error queued here has to reach both the callback and the meeting error.
    recorder_->stopErrors = {std::make_exception_ptr(platform::Error("Disk full."))};
    std::exception_ptr stopped;
    coordinator_->stopMeeting([&](const std::exception_ptr& error) { stopped = error; });
    settle();
    EXPECT_NE(stopped, nullptr);
    EXPECT_EQ(state_.meetingError.get(), "Disk full.");
}

// A Stop that cannot close the meeting for want of room marks it, beyond the passing error, until its
// close is stored or a later Stop succeeds.
TEST_F(MeetingStartTest, AStopThatCannotCloseForWantOfRoomMarksTheMeetingUntilItIsClosed) {
    const platform::UUID first = startRecording();
    // The case is told by the text of the error: the same platform::Error with "Disk full." must
    // not mark the meeting.
    const auto fullDisk = [] {
        return std::make_exception_ptr(platform::Error(RecordingFailureText::endNotStored));
    };
    recorder_->stopErrors = {fullDisk()};
    coordinator_->stopMeeting();
    settle();
    EXPECT_EQ(state_.unclosedMeeting.get(), first);
    // Any other failure marks nothing.
    recorder_->stopErrors = {std::make_exception_ptr(platform::Error("Disk full."))};
    // The mark from the first stop has to survive this failure, which is of another kind and
    // neither sets nor clears it.
    coordinator_->stopMeeting();
    settle();
    EXPECT_EQ(state_.unclosedMeeting.get(), first);

    // Processing can follow just once the recording has been closed, so this update takes the mark
    // away without another stop.
    coordinator_->handle(MeetingLiveUpdate::state(first, Meeting::State::processing));
    settle();
    EXPECT_EQ(state_.unclosedMeeting.get(), std::nullopt);

    const platform::UUID second = startRecording();
    recorder_->stopErrors = {fullDisk()};
    coordinator_->stopMeeting();
    settle();
    EXPECT_EQ(state_.unclosedMeeting.get(), second);
    // The queued error was used up by the stop before, so this one succeeds and clears the mark.
    coordinator_->stopMeeting();
    settle();
    EXPECT_EQ(state_.unclosedMeeting.get(), std::nullopt);
}

// A recording that stopped but could not be closed is no longer shown as recording, from the recorder's
// word on: its page drops the timer and Stop for the status that says what happened and offers Stop again,
// the rows say so, and the log says it once however often Stop is pressed, until it is closed.
TEST_F(MeetingStartTest, AMeetingAStopCouldNotCloseSaysSoWhileItLastsAndIsLoggedOnce) {
    const platform::UUID id = startRecording();
    const auto fullDisk = [] {
        return std::make_exception_ptr(platform::Error(RecordingFailureText::endNotStored));
    };
    // Page and lifecycle are built anew at each call, from the store and the UI state as they are
    // then. One made earlier would not show the updates in between.
    const auto page = [&] {
        return MeetingPageModel(state_, WindowActions{}, *store_->meeting(id), state_.activeMeeting.get());
    };
    const auto lifecycle = [&] {
        const Store::WholeMeeting whole = *store_->meeting(id);
        return MeetingLifecycleGroupModel::lifecycle(state_, whole.meeting, whole.notes, false);
    };
    EXPECT_TRUE(page().live());
    EXPECT_EQ(lifecycle().value(), MeetingLifecycle::Case::recording);

    // The recording stops by itself on a full disk, then Stop is pressed twice in vain.
    coordinator_->handle(MeetingLiveUpdate::endNotStored(id));
    settle();
    EXPECT_FALSE(page().live());
    // One error for each of the two stops below, so neither closes the meeting.
    recorder_->stopErrors = {fullDisk(), fullDisk()};
    coordinator_->stopMeeting();
    settle();
    coordinator_->stopMeeting();
    settle();
    const std::string said = "meeting " + id.uuidString() +
                             " stopped but not closed: no room on the disk for its end; the end is stored "
                             "once there is room";
    // The failure has been reported three times by now, once by the recorder and twice by a stop,
    // and must still give a single log line. On failure the whole log is printed.
    EXPECT_EQ(loggedCount(said), 1) << ::testing::PrintToString(messages());
    EXPECT_FALSE(page().live());
    const MeetingLifecycle shown = lifecycle();
    EXPECT_EQ(shown.value(), MeetingLifecycle::Case::notClosed);
    // The message joins the fact that recording stopped with the same text the failed stop
    // carried, so a change to that constant changes both.
    EXPECT_EQ(shown.message(), std::string("Recording stopped. ") + RecordingFailureText::endNotStored);
    EXPECT_EQ(shown.action(), MeetingLifecycle::Action::stopAgain);
    EXPECT_EQ(shown.actionTitle(), "Stop again");
    const std::vector<MeetingRow> rows = store_->meetingRows(10, std::nullopt, std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    // The row comes from the store, so the unclosed state has to be added from the UI state:
    // state_.lifecycle() does so for the status, and recordedLook() is handed the unclosed meeting
    // to drop the live look.
    EXPECT_EQ(state_.lifecycle(rows.front()).value(), MeetingLifecycle::Case::notClosed);
    EXPECT_FALSE(MeetingRowsModel::recordedLook(rows.front(), state_.lifecycle(rows.front()),
                                                state_.activeMeeting.get(), state_.unclosedMeeting.get())
                     .live);

    coordinator_->handle(MeetingLiveUpdate::state(id, Meeting::State::processing));
    settle();
    // Just the end of the notClosed case is checked; which case follows is left open.
    EXPECT_NE(lifecycle().value(), MeetingLifecycle::Case::notClosed);
}

} // namespace
} // namespace tamsel::app::testing
