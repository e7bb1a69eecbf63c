// The real app's main window on a private X server: its size hints, and the settings card that Ctrl+,
// lays over it and Escape takes away, as the screen shows them.
#include <optional>

#include "Platform/Foundation/Date.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/TamselVoice/Support/AppProgramTest.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace tamsel::app::testing {
namespace {

class MainWindowProgramTest : public AppProgramTest {
protected:
    // The app on a store with one dictation, so that it opens its main window.
    void launchWithADictation() {
        tamsel::testing::StoreBuilder builder(dataFolder());
        builder.dictation("hello there", "Hello there.", platform::Date::now());
        launch();
    }
};

TEST_F(MainWindowProgramTest, CtrlCommaDimsAllButACentredCardAndEscapeRestoresTheWindow) {
    launchWithADictation();
    std::optional<ShownWindow> shown;
    ASSERT_TRUE(waitUntil([&] {
        return (shown = shownWindow("Tamsel Voice", 1440)).has_value() && shown->height == 900;
    })) << appErrors();
    const Window window = shown->id;

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display(), window, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 1100);
    EXPECT_EQ(hints.min_height, 700);

    // The page colour of the light appearance, in the sidebar and in the page column.
    constexpr unsigned long page = 0xF5F6F4;
    constexpr unsigned long halfPage = 0x7A7B7A;
    const int middle = 500;
    ASSERT_TRUE(waitUntil([&] { return pixel(window, 100, middle) == page; }))
        << std::hex << pixel(window, 100, middle);
    EXPECT_EQ(pixel(window, 1400, middle), page);

    focus(window);
    type(XK_comma, true);
    EXPECT_TRUE(waitUntil([&] { return pixelNear(pixel(window, 100, middle), halfPage); }))
        << std::hex << pixel(window, 100, middle);
    // Everything outside the card is at half brightness; the card, 1080 wide from x 180, is not.
    for (int x : {20, 120, 1320, 1420}) {
        EXPECT_TRUE(pixelNear(pixel(window, x, middle), halfPage))
            << x << ": " << std::hex << pixel(window, x, middle);
    }
    for (int x : {185, 720, 1255}) {
        EXPECT_FALSE(pixelNear(pixel(window, x, middle), halfPage))
            << x << ": " << std::hex << pixel(window, x, middle);
    }

    type(XK_Escape);
    EXPECT_TRUE(waitUntil([&] { return pixel(window, 100, middle) == page; }))
        << std::hex << pixel(window, 100, middle);
    EXPECT_EQ(pixel(window, 720, middle), page);
}

} // namespace
} // namespace tamsel::app::testing
