// The real app's first run on a private X server: an empty data folder opens the onboarding window
// alone, on its setup step; Continue (clicked with XTest) moves to the practice step, whose step
// counter moves right to make room for the Back link. Compiled on its own: Xlib's macros would break the
// other tests of a batch.
#include <chrono>
#include <optional>
#include <thread>

#include "tests/TamselVoice/Support/AppProgramTest.h"

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

// Where the 560 × 716 window shows what the test looks at: the primary button, and the part of the
// footer that the step counter reaches only in the practice step, where the Back link comes first.
constexpr int continueX = 478;
constexpr int continueY = 678;
constexpr int counterLeft = 76;
constexpr int counterRight = 116;
constexpr int counterTop = 668;
constexpr int counterBottom = 688;
constexpr unsigned long lightPage = 0xF5F6F4;

class OnboardingProgramTest : public AppProgramTest {
protected:
    // Whether the footer, right of the setup step's counter, holds anything but the page colour.
    bool counterMovedRight(const ShownWindow& window) {
        for (int y = counterTop; y < counterBottom; y += 2) {
            for (int x = counterLeft; x < counterRight; x += 2) {
                if (pixel(window.id, x, y) != lightPage) {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_F(OnboardingProgramTest, AnEmptyDataFolderOpensTheSetupStepAndContinueMovesToPractice) {
    launch();
    std::optional<ShownWindow> window;
    ASSERT_TRUE(waitUntil([&] { return (window = shownWindow("Tamsel Voice", 560)).has_value(); }))
        << appErrors();
    EXPECT_EQ(window->height, 716);
    EXPECT_FALSE(shownWindow("Tamsel Voice", 1440).has_value());
    // The page is painted, and the setup step's counter stands alone at the footer's start.
    ASSERT_TRUE(waitUntil([&] { return pixel(window->id, 280, 620) == lightPage; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(counterMovedRight(*window));
    screenshot("onboarding-program-setup");

    click(window->x + continueX, window->y + continueY);
    EXPECT_TRUE(waitUntil([&] { return counterMovedRight(*window); })) << appErrors();
    std::this_thread::sleep_for(500ms);
    screenshot("onboarding-program-practice");
    EXPECT_FALSE(shownWindow("Tamsel Voice", 1440).has_value());
}

} // namespace
} // namespace tamsel::app::testing
