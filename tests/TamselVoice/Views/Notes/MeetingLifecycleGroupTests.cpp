// The meeting status group offscreen: the progress mark follows the panel's visibility and reduced
// motion, the full layout's button performs the action it was drawn with, the compact message keeps to
// two lines.
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "Platform/Desktop/ReduceMotion.h"
#include "TamselVoice/Views/Design/LineLimitedLabel.h"
#include "TamselVoice/Views/Notes/MeetingLifecycleGroup.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

// Builds MeetingLifecycleGroup widgets directly over the inherited state_ and reads back what they
// show. A test takes a meeting from insertedMeeting(), sets the state it needs on that local copy
// and hands it to the group together with the compact flag and two callbacks, one for opening the
// meeting and one for performing an action. Reduced motion is a process-wide override, so the
// fixture fixes it before the test body runs and releases it afterwards. The groups have no parent
// or host window, so a test that depends on geometry has to size and show its group itself.
class MeetingLifecycleGroupTest : public testing::AppStateTest {
protected:
    MeetingLifecycleGroupTest() {
        testing::ensureOffscreenApplication();
        // Pinned to false, so a desktop that asks for reduced motion cannot change the spinning
        // result.
        platform::ReduceMotion::setOverride(false);
    }
    // nullopt removes the override altogether; leaving false in place would carry over into later
    // tests of the same process.
    ~MeetingLifecycleGroupTest() override { platform::ReduceMotion::setOverride(std::nullopt); }
};

TEST_F(MeetingLifecycleGroupTest, FinishingTranscriptSpinsOnlyOnScreenAndWithoutReducedMotion) {
    Meeting meeting = insertedMeeting();
    meeting.state = Meeting::State::processing;
    // Built before windowVisible is set to true; the hourglass stands in for the spinner. Both
    // callbacks are empty, which the group has to accept.
    MeetingLifecycleGroup hidden(state_, meeting, MeetingNotes{}, false, {}, {});
    EXPECT_EQ(hidden.message(), QString::fromStdString(
                                    MeetingLifecycle(MeetingLifecycle::Case::finishingTranscript).message()));
    EXPECT_TRUE(hidden.hourglassShown());

    state_.windowVisible.set(true);
    MeetingLifecycleGroup shown(state_, meeting, MeetingNotes{}, false, {}, {});
    EXPECT_TRUE(shown.spinning());
    EXPECT_TRUE(shown.button()->isHidden());

    platform::ReduceMotion::setOverride(true);
    // The same meeting is handed over again, so this covers a living group turning from spinner to
    // hourglass, not a newly built one.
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
    // A hidden button would make the click below meaningless, so the test stops here if the ready
    // meeting offers no action.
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
    // Compact with no callbacks: the click must do nothing rather than call an empty
    // std::function, which would throw.
    MeetingLifecycleGroup withoutHost(state_, meeting, MeetingNotes{}, true, {}, {});
    withoutHost.button()->click();
    // Still the one entry from the full layout's click; the compact click went to the opening
    // callback instead.
    EXPECT_EQ(performed.size(), 1u);
}

TEST_F(MeetingLifecycleGroupTest, TheCompactMessageEndsInAnEllipsisOnItsSecondLineAndTheFullOneWraps) {
    Meeting meeting = insertedMeeting();
    meeting.state = Meeting::State::processing;
    meeting.transcriptionError = "The speech model stopped during the second hour of the call and could not "
                                 "be started again before the recording ended.";
    const QString whole =
        QString::fromStdString(MeetingLifecycle::transcriptIncomplete(*meeting.transcriptionError).message());
    MeetingLifecycleGroup compact(state_, meeting, MeetingNotes{}, true, {}, {});
    // No layout gives this top-level widget a height, so it is asked for the one that fits 360
    // pixels of width.
    compact.resize(360, compact.heightForWidth(360));
    compact.show();
    // Lets the pending layout run, since the label's width is read below.
    QCoreApplication::processEvents();
    LineLimitedLabel* message = compact.messageLabel();
    EXPECT_EQ(compact.message(), whole);
    EXPECT_EQ(message->toolTip(), whole);
    const QStringList lines = message->drawnLines(message->contentsRect().width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    EXPECT_TRUE(whole.startsWith(lines[0]));
    // The label got just the height it asks for at its width, so neither line is clipped.
    EXPECT_EQ(message->height(), message->heightForWidth(message->width()));

    MeetingLifecycleGroup full(state_, meeting, MeetingNotes{}, false, {}, {});
    // The width is passed in, so this group needs no showing or layout. Joining the lines with
    // spaces must give back the whole message, which proves that wrapping drops no word.
    EXPECT_GT(full.messageLabel()->drawnLines(200).size(), 2);
    EXPECT_EQ(full.messageLabel()->drawnLines(200).join(' '), whole.simplified());
}

} // namespace
} // namespace tamsel::app
