// The meeting status group's decisions: the message while recording, the progress indicator and what
// the compact button does.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamselVoice/State/Meetings/MeetingLifecycleGroupModel.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app {
namespace {

using GroupCase = MeetingLifecycle::Case;
using GroupAction = MeetingLifecycle::Action;
using GroupIndicator = MeetingLifecycleGroupModel::Indicator;

// The unqualified testing is the project's own tamsel::app::testing, which name lookup finds
// before GoogleTest's global namespace.
class LifecycleGroupModelTest : public testing::AppStateTest {};

// The last argument of lifecycle() is the notes switch. It changes only what the message promises;
// the meeting and its empty notes are the same in both calls.
TEST_F(LifecycleGroupModelTest, WhileRecordingTheNotesSwitchDecidesTheMessage) {
    Meeting meeting = insertedMeeting();
    // The active meeting carries the id of the inserted one, which is how the group can tell that
    // this very meeting is being recorded.
    state_.activeMeeting.set(
        ActiveMeeting{meeting.id, meeting.title, meeting.startedAt, Meeting::State::recording});

    const MeetingLifecycle on = MeetingLifecycleGroupModel::lifecycle(state_, meeting, MeetingNotes{}, true);
    const MeetingLifecycle off =
        MeetingLifecycleGroupModel::lifecycle(state_, meeting, MeetingNotes{}, false);
    EXPECT_EQ(on.message(), "Notes are written when the call ends.");
    EXPECT_EQ(off.message(), "You can generate notes after the call.");
    // These are the flags that make a progress case spin, so it is the recording itself that shows
    // no indicator.
    EXPECT_EQ(MeetingLifecycleGroupModel::indicator(on, true, false), GroupIndicator::none);
    EXPECT_EQ(on.actionTitle(), std::nullopt);
}

// The second argument of visible() says whether the group is compact. Compact, it turns visible as
// soon as a meeting is active; otherwise it follows state_.windowVisible and the active meeting
// alone is not enough.
TEST_F(LifecycleGroupModelTest, VisibleFollowsTheNotepadWhenCompactAndTheWindowOtherwise) {
    Meeting meeting = insertedMeeting();
    EXPECT_FALSE(MeetingLifecycleGroupModel::visible(state_, true));
    state_.activeMeeting.set(
        ActiveMeeting{meeting.id, meeting.title, meeting.startedAt, Meeting::State::recording});
    EXPECT_TRUE(MeetingLifecycleGroupModel::visible(state_, true));
    EXPECT_FALSE(MeetingLifecycleGroupModel::visible(state_, false));
    // The active meeting stays set, so this one value accounts for the change from false to true.
    state_.windowVisible.set(true);
    EXPECT_TRUE(MeetingLifecycleGroupModel::visible(state_, false));
}

TEST(LifecycleGroupIndicatorTest, ProgressSpinsOnScreenAndStandsStillOtherwise) {
    // The spinner needs the first flag true and the second false. Changing either one gives the
    // hourglass, so work in progress still shows without motion.
    for (const GroupCase progress : {GroupCase::finishingTranscript, GroupCase::preparing, GroupCase::writing,
                                     GroupCase::updating, GroupCase::saving}) {
        const MeetingLifecycle lifecycle(progress);
        EXPECT_EQ(MeetingLifecycleGroupModel::indicator(lifecycle, true, false), GroupIndicator::spinner);
        EXPECT_EQ(MeetingLifecycleGroupModel::indicator(lifecycle, false, false), GroupIndicator::hourglass);
        EXPECT_EQ(MeetingLifecycleGroupModel::indicator(lifecycle, true, true), GroupIndicator::hourglass);
    }
    // Finished, failed and waiting cases show nothing, even with the flags that would let a
    // spinner run.
    for (const GroupCase still :
         {GroupCase::captureFailed, GroupCase::tooLong, GroupCase::ready, GroupCase::generate}) {
        EXPECT_EQ(MeetingLifecycleGroupModel::indicator(MeetingLifecycle(still), true, false),
                  GroupIndicator::none);
    }
}

// compactPress() returns the action to perform, or nothing when the press should open the meeting
// instead. The identifier has to follow the same split: an action gives
// meeting-enhancement-action, none gives meeting-expand-action.
TEST(LifecycleGroupPressTest, CompactButtonPerformsTheActionOrOpensTheMeeting) {
    struct PressCase {
        MeetingLifecycle lifecycle;
        // Empty for ready and finishingTranscript, where there is no action to perform and the
        // button expands the meeting.
        std::optional<GroupAction> performed;
        const char* identifier;
    };
    const std::vector<PressCase> cases = {
        {MeetingLifecycle(GroupCase::generate), GroupAction::generate, "meeting-enhancement-action"},
        {MeetingLifecycle(GroupCase::ready), std::nullopt, "meeting-expand-action"},
        {MeetingLifecycle(GroupCase::finishingTranscript), std::nullopt, "meeting-expand-action"},
        {MeetingLifecycle(GroupCase::preparationFailed), GroupAction::retryNotes,
         "meeting-enhancement-action"},
        {MeetingLifecycle(GroupCase::generationFailed), GroupAction::retryNotes,
         "meeting-enhancement-action"},
    };
    for (const PressCase& item : cases) {
        EXPECT_EQ(MeetingLifecycleGroupModel::compactPress(item.lifecycle), item.performed)
            << item.lifecycle.message();
        EXPECT_EQ(MeetingLifecycleGroupModel::compactButtonIdentifier(item.lifecycle), item.identifier);
    }
    // Both failures lead to the same retryNotes action, yet their titles differ, so a title cannot
    // be derived from the action alone.
    EXPECT_EQ(MeetingLifecycle(GroupCase::preparationFailed).actionTitle(), "Try again");
    EXPECT_EQ(MeetingLifecycle(GroupCase::generationFailed).actionTitle(), "Retry notes");
}

} // namespace
} // namespace tamsel::app
