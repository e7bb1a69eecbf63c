// The meeting status group offscreen: the progress mark follows the panel's visibility and reduced
// motion, the full layout's button performs the action it was drawn with.
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>

#include <gtest/gtest.h>

#include "Platform/Desktop/ReduceMotion.h"
#include "TamselVoice/Views/Notes/MeetingLifecycleGroup.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

class MeetingLifecycleGroupTest : public testing::AppStateTest {
protected:
    MeetingLifecycleGroupTest() {
        testing::ensureOffscreenApplication();
        platform::ReduceMotion::setOverride(false);
    }
    ~MeetingLifecycleGroupTest() override { platform::ReduceMotion::setOverride(std::nullopt); }
};

TEST_F(MeetingLifecycleGroupTest, FinishingTranscriptSpinsOnlyOnScreenAndWithoutReducedMotion) {
    Meeting meeting = insertedMeeting();
    meeting.state = Meeting::State::processing;
    MeetingLifecycleGroup hidden(state_, meeting, MeetingNotes{}, false, {}, {});
    EXPECT_EQ(hidden.message(), QString::fromStdString(
                                    MeetingLifecycle(MeetingLifecycle::Case::finishingTranscript).message()));
    EXPECT_TRUE(hidden.hourglassShown());

    state_.windowVisible.set(true);
    MeetingLifecycleGroup shown(state_, meeting, MeetingNotes{}, false, {}, {});
    EXPECT_TRUE(shown.spinning());
    EXPECT_TRUE(shown.button()->isHidden());

    platform::ReduceMotion::setOverride(true);
    shown.setMeeting(meeting, MeetingNotes{});
    EXPECT_TRUE(shown.hourglassShown());
}

TEST_F(MeetingLifecycleGroupTest, FullLayoutButtonPerformsItsActionAndCompactOpensTheMeeting) {
    Meeting meeting = insertedMeeting();
    meeting.state = Meeting::State::ready;
    std::vector<MeetingLifecycle::Action> performed;
    int opened = 0;
    MeetingLifecycleGroup full(
        state_, meeting, MeetingNotes{}, false, [&opened] { ++opened; },
        [&performed](MeetingLifecycle::Action action) { performed.push_back(action); });
    ASSERT_FALSE(full.button()->isHidden());
    full.button()->click();
    EXPECT_EQ(performed, std::vector<MeetingLifecycle::Action>{MeetingLifecycle::Action::generate});

    meeting.state = Meeting::State::processing;
    MeetingLifecycleGroup compact(
        state_, meeting, MeetingNotes{}, true, [&opened] { ++opened; },
        [&performed](MeetingLifecycle::Action action) { performed.push_back(action); });
    EXPECT_EQ(compact.button()->text(), QStringLiteral("Open full meeting"));
    EXPECT_EQ(compact.button()->objectName(), QStringLiteral("meeting-expand-action"));
    compact.button()->click();
    EXPECT_EQ(opened, 1);
    MeetingLifecycleGroup withoutHost(state_, meeting, MeetingNotes{}, true, {}, {});
    withoutHost.button()->click();
    EXPECT_EQ(performed.size(), 1u);
}

} // namespace
} // namespace tamsel::app
