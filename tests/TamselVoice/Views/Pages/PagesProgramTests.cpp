// The real app's list pages on a private X server, with a store of today's dictations: the home page's
// recent captures, the dictations page, and deleting from its list with the keyboard, which asks first.
// Takes screenshots to look at.
#include <chrono>
#include <optional>
#include <thread>

#include "Core/Store/Store.h"
#include "Platform/Foundation/Date.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/TamselVoice/Support/AppProgramTest.h"

#include <X11/keysym.h>

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

class PagesProgramTest : public AppProgramTest {
protected:
    std::size_t storedDictations() {
        const Store store(dataFolder());
        return store.recentDictations(100, std::nullopt).size();
    }
};

TEST_F(PagesProgramTest, TheDictationsPageListsTodayAndDeleteAsksBeforeRemoving) {
    {
        tamsel::testing::StoreBuilder builder(dataFolder());
        const platform::Date now = platform::Date::now();
        builder.dictation("hello there", "Hello there.", now.addingSeconds(-120));
        builder.dictation("see you at three", "See you at three.", now.addingSeconds(-60));
    }
    launch();
    std::optional<ShownWindow> main;
    ASSERT_TRUE(waitUntil([&] { return (main = shownWindow("Tamsel Voice", 1440)).has_value(); }))
        << appErrors();
    focus(main->id);
    screenshot("pages-home");

    // The sidebar's "Dictations": its first row stands where the home page had other things.
    ASSERT_TRUE(clickUntilAreaChanges(109, 247, QRect(600, 258, 400, 26))) << appErrors();
    screenshot("pages-dictations");

    // The first row, then Delete: the list keeps the keyboard, and asks first.
    click(691, 270);
    type(XK_Delete);
    std::optional<ShownWindow> alert;
    ASSERT_TRUE(waitUntil([&] { return (alert = shownDialogOf(main->id)).has_value(); }, 15s)) << appErrors();
    screenshot("pages-delete-alert");

    // Escape works Cancel, the alert's default: the dictation stays, on the page and in the store.
    focus(alert->id);
    type(XK_Escape);
    EXPECT_TRUE(waitUntil([&] { return !shownDialogOf(main->id); }, 15s));
    // Nothing may remove the dictation after the Cancel: a wrong delete has half a second to show.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(storedDictations(), 2u);
    screenshot("pages-after-cancel");
}

} // namespace
} // namespace tamsel::app::testing
