// The indicator's Qt window on the offscreen platform.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "Platform/Desktop/QtScreens.h"
#include "TamselVoice/Views/Indicator/PillPanel.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

class PillPanelTest : public ::testing::Test {
protected:
    PillPanelTest() {
        // No X server: the window keeps to Qt.
        environment_.unset("DISPLAY");
        testing::ensureOffscreenApplication();
    }
    double screenBottom() const {
        QRect geometry = QGuiApplication::primaryScreen()->geometry();
        // Adds the height to y because QRect::bottom() is one less than the true lower edge.
        return geometry.y() + geometry.height();
    }

    // Declared first, so it is destroyed last and the environment is restored only after screens_
    // is gone.
    tamsel::testing::ScopedEnvironment environment_;
    platform::QtScreens screens_;
};

TEST_F(PillPanelTest, FramesAreYUpFromThePrimaryScreensBottomAndRoundToWholePixels) {
    QtIndicatorWindow window(screens_);
    window.setFrame({100.4, 12, 200.5, 36});
    QRect geometry = window.widget()->geometry();
    // The frame's top is 12 + 36 = 48 above the screen's bottom, which gives Qt's downward y.
    // 100.4 rounds to 100 and 200.5 to 201.
    EXPECT_EQ(geometry, QRect(100, int(screenBottom()) - 48, 201, 36));
    EXPECT_EQ(window.frame(), (platform::Rect{100, 12, 201, 36}));
    window.setFrameOrigin({620, 30});
    EXPECT_EQ(window.frame(), (platform::Rect{620, 30, 201, 36}));
    window.setContentSize({240, 40});
    // A new content size keeps the lower left corner, so the added height of 4 grows upwards; in
    // Qt's coordinates the y has to move as well.
    EXPECT_EQ(window.frame(), (platform::Rect{620, 30, 240, 40}));
    EXPECT_TRUE(window.onActiveSpace());
}

TEST_F(PillPanelTest, IgnoringTheMouseMakesTheWindowTransparentForInput) {
    QtIndicatorWindow window(screens_);
    // The native window must exist before the widget is first shown, because the input flag is
    // read from it and not from the widget.
    ASSERT_NE(window.widget()->windowHandle(), nullptr);
    EXPECT_TRUE(window.ignoresMouseEvents());
    EXPECT_TRUE(window.widget()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    window.setIgnoresMouseEvents(false);
    EXPECT_FALSE(window.widget()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    window.orderFrontRegardless();
    EXPECT_TRUE(window.isVisible());
    // Switched back while the window is visible, since the flag has to follow the setting then as
    // well as while hidden.
    window.setIgnoresMouseEvents(true);
    EXPECT_TRUE(window.widget()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    window.orderOut();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PillPanelTest, AFadeEndsLaterAndAReplacedFadeStillEnds) {
    QtIndicatorWindow window(screens_);
    window.orderFrontRegardless();
    window.setAlpha(0);
    int firstEnded = 0;
    int secondEnded = 0;
    window.animateAlpha(1, 0.2, true, [&] { ++firstEnded; });
    // A completion does not run inside animateAlpha, so a caller can finish its own changes before
    // it is called back.
    EXPECT_EQ(firstEnded, 0);
    window.animateAlpha(0, 0.2, false, [&] { ++secondEnded; });
    // Replaced: its completion still comes, from the event loop.
    EXPECT_EQ(firstEnded, 0);
    // A single pass of the event loop delivers the replaced fade's completion, without waiting for
    // the second fade to finish.
    QCoreApplication::processEvents();
    EXPECT_EQ(firstEnded, 1);
    EXPECT_TRUE(tamsel::testing::processEventsUntil([&] { return secondEnded != 0; }));
    EXPECT_EQ(secondEnded, 1);
    EXPECT_DOUBLE_EQ(window.alpha(), 0);
    // Checked again after the second fade, to show that its end does not call the first completion
    // a second time.
    EXPECT_EQ(firstEnded, 1);
}

} // namespace
} // namespace tamsel::app
