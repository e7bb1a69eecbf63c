// The launch's later work waits for the main window's first frame: the task runs after the window has
// painted, once; for a window that never paints, when patience runs out; for one that goes, at once.
#include "TamselVoice/App/FirstFrameTask.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "tests/Support/ProcessEventsUntil.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

// Counts the frames it has painted.
class CountingWindow : public QWidget {
public:
    int painted = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++painted; }
};

class FirstFrameTaskTest : public ::testing::Test {
protected:
    FirstFrameTaskTest() { ensureOffscreenApplication(); }
};

TEST_F(FirstFrameTaskTest, TheTaskRunsOnceAfterTheFirstPaintNotWhenTheWindowShows) {
    CountingWindow window;
    window.resize(200, 120);
    int runs = 0;
    int paintedWhenRun = -1;
    FirstFrameTask::start(
        &window,
        [&] {
            ++runs;
            paintedWhenRun = window.painted;
        },
        1min);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);

    window.show();
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return runs > 0; }, 30s));
    EXPECT_GE(paintedWhenRun, 1);
    window.update();
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return window.painted > paintedWhenRun; }, 30s));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST_F(FirstFrameTaskTest, AWindowThatNeverPaintsRunsTheTaskOncePatienceRunsOutAndOneThatGoesAtOnce) {
    CountingWindow hidden;
    int hiddenRuns = 0;
    FirstFrameTask::start(
        &hidden, [&] { ++hiddenRuns; }, 50ms);
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return hiddenRuns > 0; }, 30s));
    EXPECT_EQ(hidden.painted, 0);

    auto gone = std::make_unique<CountingWindow>();
    int goneRuns = 0;
    FirstFrameTask::start(
        gone.get(), [&] { ++goneRuns; }, 1min);
    gone.reset();
    EXPECT_EQ(goneRuns, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(hiddenRuns, 1);
    EXPECT_EQ(goneRuns, 1);
}

} // namespace
} // namespace tamsel::app::testing
