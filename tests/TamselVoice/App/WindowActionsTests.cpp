/*
 * Drives the window's delete, rename and new-meeting actions through an AppDelegate wired to a
 * test store and a coordinator, then checks the log, the shared state and the store. An action may
 * leave work on the main queue or the executor, so each test calls settle() before it looks at the
 * results. Refused actions show up only as log entries here, which is why the captured log is
 * compared as well as the state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Testing/LogCapture.h"
#include "TamselVoice/App/AppDelegate.h"
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

class WindowActionsTest : public AppStateTest {
protected:
    WindowActionsTest() {
        delegate_.store = store_;
        // Four of the seven arguments are null, so tests here should stay on coordinator paths
        // that need just the state, the store and the queue.
        delegate_.coordinator =
            std::make_unique<MeetingCoordinator>(state_, nullptr, nullptr, store_, nullptr, nullptr, queue_);
    }

    std::vector<std::string> appErrors() const {
        std::vector<std::string> errors;
        for (const platform::LogEntry& entry : log_.entries()) {
            // Other categories and lower levels are left out, so a test can compare the whole list
            // exactly.
            if (entry.category == "app" && entry.type == platform::LogType::error) {
                errors.push_back(entry.message);
            }
        }
        return errors;
    }

    // Declared ahead of the delegate, so it is built before it and outlives it.
    platform::LogCapture log_;
    AppDelegate delegate_{state_, queue_, executor_, defaults_};
};

TEST_F(WindowActionsTest, DeletingTheRecordingMeetingIsLoggedAndChangesNothing) {
    const Meeting meeting = insertedMeeting();
    state_.applyActiveMeeting(
        ActiveMeeting{meeting.id, meeting.title, meeting.startedAt, Meeting::State::recording});
    state_.applySelection(WindowSelection::meeting(meeting.id));
    settle();

    WindowActions actions = delegate_.windowActions(nullptr);
    actions.deleteMeeting(meeting.id);
    settle();

    EXPECT_EQ(appErrors(),
              std::vector<std::string>{"meeting delete failed: The meeting is still recording."});
    // The refusal has to leave all three alone: the selection, the active meeting and the stored
    // record.
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting.id));
    EXPECT_TRUE(state_.activeMeeting.get().has_value());
    EXPECT_TRUE(store_->meetingRecord(meeting.id).has_value());
}

TEST_F(WindowActionsTest, RenamingTheRecordingMeetingRetitlesItAtOnceAndAnotherNot) {
    const Meeting recording = insertedMeeting("Standup");
    const Meeting other = insertedMeeting("Planning");
    state_.applyActiveMeeting(
        ActiveMeeting{recording.id, recording.title, recording.startedAt, Meeting::State::recording});
    settle();

    // A rename of a meeting that is not the active one must leave the active title alone, so
    // "Standup" survives "Roadmap".
    delegate_.renameMeeting(other.id, "Roadmap");
    settle();
    EXPECT_EQ(state_.activeMeeting.get()->title, "Standup");

    delegate_.renameMeeting(recording.id, "Daily standup");
    settle();
    EXPECT_EQ(state_.activeMeeting.get()->title, "Daily standup");
    EXPECT_TRUE(appErrors().empty());
}

TEST_F(WindowActionsTest, ActionsThatNeedTheCoordinatorDoNothingWithoutIt) {
    // Reset before windowActions() is called, so the actions are made from a delegate that has no
    // coordinator.
    delegate_.coordinator.reset();
    const Meeting meeting = insertedMeeting();
    WindowActions actions = delegate_.windowActions(nullptr);
    actions.deleteMeeting(meeting.id);
    actions.newMeeting();
    settle();
    EXPECT_TRUE(appErrors().empty());
    EXPECT_TRUE(store_->meetingRecord(meeting.id).has_value());
}

} // namespace
} // namespace tamsel::app::testing
