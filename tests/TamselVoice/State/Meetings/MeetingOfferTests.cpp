// Offers raised by detected calls, their notification, and the hang-up grace that ends a call's recording.
#include <gtest/gtest.h>

#include "Core/Meetings/MeetingRecorder.h"
#include "tests/TamselVoice/State/Meetings/MeetingCoordinatorTestSupport.h"

namespace tamsel::app::testing {
namespace {

// Follows an offer from the detected call through its notification to being accepted, dismissed or
// withdrawn, and then the grace that stops a recording after the call ends. The offer is in the UI
// state as soon as meetingDetected() returns, while its notification is posted during settle(), so
// a test can act between the two. The grace lasts 60 seconds on a clock moved by advance(), and a
// new detection cancels it. Where nothing should happen there is no condition to wait for, so
// those checks follow settleBriefly().
constexpr const char* offerCallBody =
    "CallApp just started using your microphone. Let everyone know before you record.";

class MeetingOfferTest : public MeetingCoordinatorTest {
protected:
    MeetingOfferTest() { makeCoordinator(); }

    std::vector<platform::NotificationRequest> posted() const { return notifications_->added(); }
};

TEST_F(MeetingOfferTest, RegistersTheOfferCategoryWithItsRecordAction) {
    // The category must carry the same name as the one the posted requests refer to, or the Record
    // action would not belong to them.
    EXPECT_EQ(notifications_->categories(),
              (std::vector<platform::NotificationCategory>{{"meeting-offer", {{"record", "Record"}}}}));
}

TEST_F(MeetingOfferTest, ADetectedCallOffersAndPostsRecordThisCall) {
    coordinator_->meetingDetected("CallApp");
    // Read before settle(): showing the offer must not wait for the notification's authorization.
    EXPECT_EQ(state_.offer.get(), (Offer{"CallApp", std::nullopt}));
    settle();
    EXPECT_EQ(notifications_->authorizationRequests(), 1u);
    EXPECT_EQ(posted(), (std::vector<platform::NotificationRequest>{
                            {"meeting-offer", "Record this call?", offerCallBody, "meeting-offer"}}));
}

TEST_F(MeetingOfferTest, ACallDuringACalendarMeetingNamesItAndASecondDetectionOnlyRelabels) {
    // The negative offset puts the start in the past, so the event is under way when the call is
    // detected.
    const CalendarMeeting weekly = calendarMeeting("ev-1", "Weekly sync", -120, 1800);
    state_.calendarMeetings.set({weekly});
    coordinator_->meetingDetected("CallApp");
    settle();
    EXPECT_EQ(state_.offer.get(), (Offer{"CallApp", weekly}));
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].title, "Record Weekly sync?");
    EXPECT_EQ(posted()[0].body, offerCallBody);

    // With an offer already up, a second app changes just the source: the event stays and the
    // number of posted notifications remains one.
    coordinator_->meetingDetected("OtherApp");
    settle();
    EXPECT_EQ(state_.offer.get(), (Offer{"OtherApp", weekly}));
    EXPECT_EQ(posted().size(), 1u);

    // Once dismissed, the event is not offered again in this run.
    coordinator_->dismissOffer();
    coordinator_->meetingDetected("CallApp");
    settle();
    EXPECT_EQ(state_.offer.get(), std::nullopt);
    EXPECT_EQ(posted().size(), 1u);
}

TEST_F(MeetingOfferTest, NotificationsNotAllowedStillShowTheOfferAndLogWhy) {
    notifications_->setStatus(platform::NotificationAuthorization::denied);
    coordinator_->meetingDetected("CallApp");
    settle();
    EXPECT_TRUE(state_.offer.get().has_value());
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(logged("offer suppressed: notifications denied"));
}

TEST_F(MeetingOfferTest, AnOfferDismissedBeforeItsNotificationIsPostedPostsNothing) {
    coordinator_->meetingDetected("CallApp");
    // Dismissing before settle() catches the notification before it is posted. The removal names
    // both the delivered and the pending one, so it covers either stage.
    coordinator_->dismissOffer();
    settle();
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(notifications_->removals(),
              (std::vector<std::string>{"delivered:meeting-offer", "pending:meeting-offer"}));
}

TEST_F(MeetingOfferTest, RecordAndClickingTheNotificationAcceptTheOfferOtherAnswersDoNot) {
    struct Answer {
        const char* action;
        bool records;
    };
    for (const Answer answer :
         {Answer{"record", true}, Answer{"default", true}, Answer{"dismissed", false}}) {
        // The "dismissed" answer leaves its offer up, and an offer still standing would be
        // relabelled without a new notification, so each round begins by clearing it.
        coordinator_->dismissOffer();
        coordinator_->meetingDetected("CallApp");
        settle();
        const std::size_t before = recorder_->starts.size();
        ASSERT_TRUE(notifications_->respond({"meeting-offer", answer.action}));
        settle();
        EXPECT_EQ(recorder_->starts.size(), before + (answer.records ? 1 : 0)) << answer.action;
        if (answer.records) {
            EXPECT_EQ(recorder_->starts.back().second, "CallApp");
            EXPECT_EQ(state_.offer.get(), std::nullopt);
            // Ends the call and drops the active meeting, since a detection during a recording
            // makes no offer and the next round needs one.
            coordinator_->callEnded();
            state_.applyActiveMeeting(std::nullopt);
        }
    }
}

TEST_F(MeetingOfferTest, ADetectionWhileRecordingOffersNothingAndCancelsAPendingHangup) {
    startRecording();
    coordinator_->callEnded();
    EXPECT_TRUE(logged("hang-up: stopping in 60s"));
    coordinator_->meetingDetected("CallApp");
    EXPECT_TRUE(logged("hang-up: cancelled, call resumed"));
    EXPECT_EQ(state_.offer.get(), std::nullopt);
    // Twice the grace, so a timer that had not been cancelled would have fired by now.
    advance(std::chrono::seconds(120));
    settleBriefly();
    EXPECT_EQ(recorder_->stops, 0);
}

TEST_F(MeetingOfferTest, TheGraceStopsTheRecordingAfterSixtySecondsEndingTheNotepadFirst) {
    const platform::UUID id = startRecording();
    ASSERT_TRUE(state_.notepad() && state_.notepad()->recordingCase());
    coordinator_->callEnded();
    // 59 seconds must stop nothing and the one after them must stop the recording, which pins the
    // grace at exactly 60.
    advance(std::chrono::seconds(59));
    settleBriefly();
    EXPECT_EQ(recorder_->stops, 0);

    advance(std::chrono::seconds(1));
    ASSERT_TRUE(settleUntil([&] { return recorder_->stops == 1; }));
    EXPECT_TRUE(logged("hang-up: stopped"));
    ASSERT_TRUE(state_.notepadEnded.get());
    EXPECT_EQ(state_.notepadEnded.get()->id, id);
    // The notepad's end is the moment the grace ran out, 60 seconds after the call ended, and not
    // the end of the call.
    EXPECT_EQ(state_.notepadEnded.get()->endedAt, base_.addingSeconds(60));
}

TEST_F(MeetingOfferTest, ACallThatResumesWithinTheGraceStopsNothing) {
    startRecording();
    coordinator_->callEnded();
    advance(std::chrono::seconds(30));
    coordinator_->meetingDetected("CallApp");
    // The clock now stands 90 seconds after the end of the call, past the 60 at which the first
    // grace would have stopped the recording.
    advance(std::chrono::seconds(60));
    settleBriefly();
    EXPECT_EQ(recorder_->stops, 0);
}

TEST_F(MeetingOfferTest, ASecondEndRestartsTheGrace) {
    startRecording();
    coordinator_->callEnded();
    advance(std::chrono::seconds(30));
    coordinator_->callEnded();
    // Now 60 seconds have passed since the first end and 30 since the second. The first timer
    // would be due here; the restarted one is due at 90.
    advance(std::chrono::seconds(30));
    settleBriefly();
    EXPECT_EQ(recorder_->stops, 0);
    advance(std::chrono::seconds(30));
    EXPECT_TRUE(settleUntil([&] { return recorder_->stops == 1; }));
}

TEST_F(MeetingOfferTest, AnEndDuringTheStartBeginsTheGraceOnceTheStartCompletes) {
    coordinator_->startMeeting("", std::nullopt, std::nullopt);
    // No settle() has run, so the start is still under way and there is no recording to time. The
    // end has to be remembered, and the full 60 seconds count from when the start completes.
    coordinator_->callEnded();
    EXPECT_FALSE(logged("hang-up: stopping in 60s"));
    settle();
    ASSERT_TRUE(state_.activeMeeting.get());
    EXPECT_TRUE(logged("hang-up: stopping in 60s"));
    advance(std::chrono::seconds(60));
    EXPECT_TRUE(settleUntil([&] { return recorder_->stops == 1; }));
}

TEST_F(MeetingOfferTest, AFailedStopIsRetriedOnceAfterFiveSeconds) {
    int round = 0;
    // The order matters: the log is kept across rounds, so the "failed again" line of the true
    // round would spoil the check of a false round after it.
    for (const bool secondFails : {false, true}) {
        ++round;
        state_.applyActiveMeeting(std::nullopt);
        startRecording();
        {
            std::lock_guard lock(recorder_->mutex);
            recorder_->stops = 0;
            // One queued error fails one stop. With a single entry the retry succeeds; with two
            // the retry fails as well.
            recorder_->stopErrors = {std::make_exception_ptr(platform::Error("Disk full."))};
            if (secondFails) {
                recorder_->stopErrors.push_back(std::make_exception_ptr(platform::Error("Disk still full.")));
            }
        }
        coordinator_->callEnded();
        advance(std::chrono::seconds(60));
        // The first failure is logged in both rounds, so the line is expected once in round 1 and
        // twice in round 2.
        ASSERT_TRUE(settleUntil(
            [&] { return loggedCount("hang-up stop failed: Disk full. \u2014 retrying in 5 s") == round; }));
        EXPECT_EQ(state_.meetingError.get(), "Disk full.");
        advance(std::chrono::seconds(5));
        ASSERT_TRUE(settleUntil([&] { return recorder_->stops == 2; }));
        settleBriefly();
        EXPECT_EQ(logged("hang-up stop failed again: Disk still full."), secondFails);
        // The recording goes on until the recorder says capture ended.
        EXPECT_EQ(state_.activeMeeting.get()->state, Meeting::State::recording);
        // A further minute shows that the retry is not repeated, even in the round where it
        // failed: the stops stay at two.
        advance(std::chrono::seconds(60));
        settleBriefly();
        EXPECT_EQ(recorder_->stops, 2);
    }
}

TEST_F(MeetingOfferTest, TheDetectorsSignalsReachTheCoordinatorInOrder) {
    detector_->send(MeetingDetector::Started{"CallApp"});
    ASSERT_TRUE(settleUntil([&] { return state_.offer.get().has_value(); }));
    // Sent after the offer has appeared, so its disappearance can be put down to this signal.
    detector_->send(MeetingDetector::Ended{});
    EXPECT_TRUE(settleUntil([&] { return !state_.offer.get().has_value(); }));
}

} // namespace
} // namespace tamsel::app::testing
