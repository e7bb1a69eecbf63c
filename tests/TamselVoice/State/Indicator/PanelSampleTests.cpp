/*
 * Checks what PanelSample::read gathers about a panel, its screens and its place in the window
 * list, and how WindowOrder::read finds that place. Windows are listed front to back, so those
 * before the panel's own number lie in front of it. The fixture sets up two screens and a window
 * list holding the panel, which the tests change before sampling again.
 */
#include "TamselVoice/State/Indicator/PanelSample.h"

#include <gtest/gtest.h>

#include "Platform/Testing/FakeScreens.h"
#include "Platform/Testing/FakeWindowList.h"
#include "tests/TamselVoice/State/Indicator/FakeIndicatorPanel.h"

namespace tamsel::app::testing {
namespace {

using platform::Rect;
using platform::WindowInfo;

const Rect sampledPanelFrame{100, 100, 320, 36};

// Traced against a panel covering x 100 to 420 and y 100 to 136: window 30 overlaps and counts,
// but has no alpha. 31 has no frame and 32 lies elsewhere, so neither counts. 33 overlaps, counts
// as the second and supplies the layer and alpha. 34 comes after the panel and does not count.
TEST(WindowOrderTests, CountsOverlappingWindowsInFrontAndTakesTheFirstWithLayerAndAlpha) {
    const std::vector<WindowInfo> windows{
        {30, 1, 0, std::nullopt, Rect{0, 0, 500, 500}},
        {31, 2, std::nullopt, 1.0, std::nullopt},
        {32, 2, 3, 1.0, Rect{1000, 1000, 10, 10}},
        {33, 3, 25, 1.0, Rect{90, 90, 50, 50}},
        {7, 4, 101, 1.0, sampledPanelFrame},
        {34, 5, 0, 1.0, Rect{0, 0, 500, 500}},
    };
    EXPECT_EQ(WindowOrder::read(windows, 7, sampledPanelFrame),
              WindowOrder(WindowOrder::Present{2, FrontWindow{25, 1.0, Rect{90, 90, 50, 50}}}));
    EXPECT_EQ(
        WindowOrder::read(std::vector<WindowInfo>(windows.begin() + 4, windows.end()), 7, sampledPanelFrame),
        WindowOrder(WindowOrder::Present{0, std::nullopt}));
    EXPECT_EQ(WindowOrder::read(std::vector<WindowInfo>{}, 7, sampledPanelFrame),
              WindowOrder(WindowOrder::PanelMissing{}));
    // An equal frame does not identify the panel: without a number the entry is no match.
    EXPECT_EQ(WindowOrder::read(std::vector<WindowInfo>{{std::nullopt, 1, 0, 1.0, sampledPanelFrame}}, 7,
                                sampledPanelFrame),
              WindowOrder(WindowOrder::PanelMissing{}));
    // Having no list at all is told apart from a list without the panel.
    EXPECT_EQ(WindowOrder::read(std::nullopt, 7, sampledPanelFrame), WindowOrder(WindowOrder::Unavailable{}));
}

class PanelSampleTest : public ::testing::Test {
protected:
    PanelSampleTest() {
        screens_.setScreens({builtIn_, external_});
        panel_.screenValue = builtIn_;
        // The panel's default frame has y 12, which is 982 - 12 - 36 = 934 from the top.
        windows_.setWindows(std::vector<WindowInfo>{{7, 1, 101, 1.0, Rect{596, 934, 320, 36}}});
    }

    platform::ScreenInfo builtIn_{Rect{0, 0, 1512, 982}, 1};
    platform::ScreenInfo external_{Rect{1512, -200, 1920, 1080}, 2};
    platform::FakeScreens screens_;
    platform::FakeWindowList windows_;
    FakeIndicatorPanel panel_;
};

TEST_F(PanelSampleTest, EachScreenIsListedOnceWithItsRoles) {
    PanelSample sample = PanelSample::read(panel_, std::nullopt, screens_, windows_);
    // p marks the panel's screen and m the built-in one, set first. The external screen has no
    // role here and is left out, though screenCount still counts it.
    EXPECT_EQ(sample.screens, (std::vector<ScreenSample>{{1u, builtIn_.frame, "pm"}}));
    EXPECT_EQ(sample.screenCount, 2);

    panel_.screenValue = external_;
    // Display 2 is passed as the latched one, which adds l to its roles.
    sample = PanelSample::read(panel_, 2u, screens_, windows_);
    EXPECT_EQ(sample.screens,
              (std::vector<ScreenSample>{{2u, external_.frame, "pl"}, {1u, builtIn_.frame, "m"}}));

    // A latched display that is gone latches nothing.
    sample = PanelSample::read(panel_, 9u, screens_, windows_);
    EXPECT_EQ(sample.screens.size(), 2u);
}

TEST_F(PanelSampleTest, ThePanelFrameIsPlacedInTheWindowListInItsCoordinates) {
    // A 36-high panel at the bottom of a 982-high primary screen is at window-server y 946.
    panel_.frameValue = Rect{596, 0, 320, 36};
    // Window 40 covers y 940 to 950 and so overlaps the panel from 946. Compared without the
    // conversion, the panel at y 0 to 36 would miss it and the count would be 0.
    windows_.setWindows(std::vector<WindowInfo>{{40, 1, 0, 0.5, Rect{0, 940, 700, 10}},
                                                {7, 1, 101, 1.0, Rect{596, 946, 320, 36}}});
    const PanelSample sample = PanelSample::read(panel_, std::nullopt, screens_, windows_);
    EXPECT_EQ(sample.order, WindowOrder(WindowOrder::Present{1, FrontWindow{0, 0.5, Rect{0, 940, 700, 10}}}));
    EXPECT_EQ(sample.frame, panel_.frameValue);
    EXPECT_EQ(sample.windowNumber, 7);
    EXPECT_EQ(sample.level, 101);
    EXPECT_EQ(sample.backingScale, 2);
    EXPECT_EQ(windows_.readCount(), 1);
}

TEST_F(PanelSampleTest, ContentLayerAndApplicationAreReadWhenThereAreAny) {
    PanelSample sample = PanelSample::read(panel_, std::nullopt, screens_, windows_);
    EXPECT_FALSE(sample.contentFrame);
    EXPECT_FALSE(sample.contentHidden);
    EXPECT_FALSE(sample.layer);
    EXPECT_EQ(sample.activationPolicy, 1);

    const LayerSample layer{Rect{0, 0, 320, 36}, {160, 18}};
    panel_.content = IndicatorPanel::ContentView{Rect{0, 0, 320, 36}, false, 1, layer, std::nullopt};
    panel_.app = std::nullopt;
    sample = PanelSample::read(panel_, std::nullopt, screens_, windows_);
    EXPECT_EQ(sample.contentFrame, (Rect{0, 0, 320, 36}));
    EXPECT_EQ(sample.contentHidden, false);
    EXPECT_EQ(sample.layer, layer);
    EXPECT_FALSE(sample.presentation);
    // With no application to ask, the policy reads -1 and the active flag false.
    EXPECT_EQ(sample.activationPolicy, -1);
    EXPECT_FALSE(sample.appActive);

    screens_.setScreens({});
    windows_.setWindows(std::nullopt);
    sample = PanelSample::read(panel_, std::nullopt, screens_, windows_);
    EXPECT_EQ(sample.screenCount, 0);
    EXPECT_EQ(sample.order, WindowOrder(WindowOrder::Unavailable{}));
}

} // namespace
} // namespace tamsel::app::testing
