// Which delete requests the main window asks about, and what its Delete button deletes.
#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"

#include <vector>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// pending() hands back the request itself when the window should ask about it, and nothing when
// the request is to be ignored. Each refusal has its own reason: a meeting still being recorded,
// an event, which cannot be deleted here, or settings lying over the window.
TEST(DeleteConfirmationPending, RefusesTheRecordedMeetingEventsAndAnythingBehindSettings) {
    const platform::UUID recorded = platform::UUID::random();
    const platform::UUID other = platform::UUID::random();
    const ActiveMeeting active{recorded, "Live", platform::Date(), Meeting::State::recording};
    struct PendingCase {
        const char* what;
        WindowSelection request;
        bool settingsPresented;
        bool asked;
    };
    // Each row spells out its type because a range-for over a braced list has to deduce one
    // element type.
    for (const PendingCase& item : {
             PendingCase{"a dictation", WindowSelection::dictation(other), false, true},
             PendingCase{"another meeting", WindowSelection::meeting(other), false, true},
             PendingCase{"the recorded meeting", WindowSelection::meeting(recorded), false, false},
             PendingCase{"a calendar event", WindowSelection::event("evt-1"), false, false},
             PendingCase{"a dictation behind settings", WindowSelection::dictation(other), true, false},
         }) {
        SCOPED_TRACE(item.what);
        const auto pending = DeleteConfirmation::pending(item.request, item.settingsPresented, active);
        EXPECT_EQ(pending.has_value(), item.asked);
        if (pending) {
            EXPECT_EQ(*pending, item.request);
        }
    }
    // The same meeting as in the refused case, now with no recording going on: it is the active
    // recording that blocks deletion, not the meeting.
    EXPECT_TRUE(DeleteConfirmation::pending(WindowSelection::meeting(recorded), false, std::nullopt));
}

TEST(DeleteConfirmationAlert, SaysWhatGoesFromThisComputer) {
    const auto dictation = DeleteConfirmation::alert(WindowSelection::dictation(platform::UUID::random()));
    ASSERT_TRUE(dictation);
    EXPECT_EQ(dictation->title, "Delete this dictation?");
    EXPECT_EQ(dictation->message, "Its words are removed from this computer.");
    const auto meeting = DeleteConfirmation::alert(WindowSelection::meeting(platform::UUID::random()));
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->title, "Delete this meeting?");
    EXPECT_EQ(meeting->message, "The recording and transcript are removed from this computer.");
    // An event has no alert text, in line with pending() never asking about one.
    EXPECT_FALSE(DeleteConfirmation::alert(WindowSelection::event("evt-1")));
}

// confirm() chooses the callback by the kind of selection. Both selections share one id, so only
// the prefix written by each callback shows which was called.
TEST(DeleteConfirmationConfirm, CallsTheOneDeleteOfThePendingItem) {
    std::vector<std::string> calls;
    WindowActions actions;
    actions.deleteDictation = [&](const platform::UUID& id) {
        calls.push_back("dictation " + id.uuidString());
    };
    actions.deleteMeeting = [&](const platform::UUID& id) { calls.push_back("meeting " + id.uuidString()); };
    const platform::UUID id = platform::UUID::random();
    DeleteConfirmation::confirm(WindowSelection::meeting(id), actions);
    DeleteConfirmation::confirm(WindowSelection::dictation(id), actions);
    // Reaches neither callback, so the list below keeps two entries, in the order of the calls.
    DeleteConfirmation::confirm(WindowSelection::event("evt-1"), actions);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"meeting " + id.uuidString(), "dictation " + id.uuidString()}));
}

} // namespace
} // namespace tamsel::app
