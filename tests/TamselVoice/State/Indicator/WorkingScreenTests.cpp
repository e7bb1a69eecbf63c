/*
 * Checks how the screen to work on is chosen, from the pure rule up to the live services. pick()
 * decides by rectangles alone, frontWindow() finds the rectangle of a process's front window, and
 * current() joins the two with what the fake screens, window list and running applications report.
 * Screen rectangles grow upwards while window-list bounds grow downwards, so frontWindow() has to
 * flip them before they can be compared.
 */
#include "TamselVoice/State/Indicator/WorkingScreen.h"

#include <gtest/gtest.h>

#include "Platform/Testing/FakeDeliveryServices.h"
#include "Platform/Testing/FakeScreens.h"
#include "Platform/Testing/FakeWindowList.h"

namespace tamsel::app {
namespace {

using platform::Rect;
using platform::WindowInfo;
using WorkingScreen::Pick;
using WorkingScreen::Source;

const Rect screenA{0, 0, 1440, 900};
const Rect screenB{1440, 0, 1920, 1080};

TEST(WorkingScreenTests, TheLargestOverlapThenThePointerThenTheFirstScreenDecides) {
    struct PickCase {
        const char* name;
        std::optional<Rect> window;
        platform::Point pointer;
        Pick expected;
    };
    // The first window spans x 1000 to 1800, so 440 points lie on A and 360 on B. At x 1040 it is
    // 400 on each, and the tie goes to the earlier screen. At x 1300 it is 140 against 660, and B
    // wins although the pointer is on A.
    const PickCase cases[] = {
        {"most of the window on A", Rect{1000, 100, 800, 600}, {2000, 500}, {0, Source::window}},
        {"equal overlaps: the first", Rect{1040, 100, 800, 600}, {2000, 500}, {0, Source::window}},
        {"most of the window on B", Rect{1300, 100, 800, 600}, {10, 10}, {1, Source::window}},
        {"window off every screen, pointer on B",
         Rect{-5000, 0, 100, 100},
         {2000, 500},
         {1, Source::pointer}},
        {"no window, pointer on A", std::nullopt, {10, 10}, {0, Source::pointer}},
        // Between displays of different heights the pointer can be on none.
        {"no window, pointer on no screen", std::nullopt, {100, 1000}, {0, Source::menuBar}},
    };
    for (const PickCase& item : cases) {
        EXPECT_EQ(WorkingScreen::pick({screenA, screenB}, item.window, item.pointer), item.expected)
            << item.name;
    }
    // With no screens there is no index to return, so even a window gives no pick.
    EXPECT_FALSE(WorkingScreen::pick({}, Rect{0, 0, 10, 10}, {0, 0}));
}

TEST(WorkingScreenTests, TheFrontWindowIsTheFirstOrdinaryVisibleWindowOfTheProcess) {
    const WindowInfo panel{1, 42, 25, 1.0, Rect{0, 0, 300, 40}};
    const WindowInfo other{2, 7, 0, 1.0, Rect{0, 0, 500, 500}};
    const WindowInfo transparent{3, 42, 0, 0.0, Rect{0, 0, 500, 500}};
    // A window that reports no alpha counts as visible; only a known alpha of 0 rules it out.
    const WindowInfo noAlpha{4, 42, 0, std::nullopt, Rect{100, 50, 800, 600}};
    const WindowInfo flat{5, 42, 0, 1.0, Rect{0, 0, 0, 600}};
    // A missing layer is not treated as layer 0, so this window is passed over.
    const WindowInfo noLayer{6, 42, std::nullopt, 1.0, Rect{0, 0, 500, 500}};

    // Everything before noAlpha fails one test: layer, process, alpha, missing layer or empty
    // width. The last argument is the primary screen's height, used to flip the y coordinate: 900
    // - 50 - 600 = 250.
    EXPECT_EQ(WorkingScreen::frontWindow(42, {panel, other, transparent, noLayer, flat, noAlpha}, 900),
              (Rect{100, 250, 800, 600}));
    EXPECT_EQ(WorkingScreen::frontWindow(42, {panel, noAlpha}, 900), (Rect{100, 250, 800, 600}));
    EXPECT_FALSE(WorkingScreen::frontWindow(42, {panel, transparent, flat}, 900));
    EXPECT_FALSE(WorkingScreen::frontWindow(42, {}, 900));
}

TEST(WorkingScreenTests, CurrentReadsTheFrontmostApplicationsWindowAndThePointer) {
    platform::FakeScreens screens;
    platform::FakeWindowList windows;
    platform::FakeRunningApplications applications;
    EXPECT_FALSE(WorkingScreen::current(screens, windows, applications));

    screens.setScreens({{screenA, 1}, {screenB, 2}});
    screens.setMouseLocation({10, 10});
    // No frontmost application: the pointer decides.
    auto choice = WorkingScreen::current(screens, windows, applications);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->screen.displayNumber, 1u);
    EXPECT_EQ(choice->source, Source::pointer);

    // The process number ties the application to its window: 42 here and in the window list below.
    applications.setFrontmost(platform::RunningApplication{std::nullopt, 42});
    // Window-list bounds grow downwards from the primary screen's top.
    windows.setWindows(std::vector<WindowInfo>{{9, 42, 0, std::nullopt, Rect{1600, 100, 800, 600}}});
    // The window flips to y 900 - 100 - 600 = 200 and lies wholly on the second screen, so it
    // overrules the pointer, which is still on the first.
    choice = WorkingScreen::current(screens, windows, applications);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->screen.displayNumber, 2u);
    EXPECT_EQ(choice->source, Source::window);

    // No window list at all, as opposed to an empty one, is not a failure: the choice falls back
    // to the pointer even with a frontmost application.
    windows.setWindows(std::nullopt);
    choice = WorkingScreen::current(screens, windows, applications);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->source, Source::pointer);
    EXPECT_EQ(WorkingScreen::sourceWord(Source::menuBar), "menuBar");
}

} // namespace
} // namespace tamsel::app
