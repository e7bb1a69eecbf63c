// The destination reader against web pages in real browsers (Debian's Chromium and Firefox ESR), started
// as a user starts them, with no accessibility switch of their own, on a private X server, session bus and
// accessibility bus whose accessibility is on, as the app leaves it. Chromium puts its page on the bus
// only once a client asks it what screen readers ask; Firefox does once the session's accessibility is on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "tests/Desktop/Delivery/AccessibleDesktop.h"
#include "tests/Desktop/Delivery/BrowserPage.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/X11Screen.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Browser = testing::BrowserPage::Browser;

constexpr unsigned long tabKeysym = 0xff09;

bool browserInstalled(const std::string& program) {
    return testing::runToSuccess({"sh", "-c", "command -v \"$1\"", "sh", program}, {{}, "/dev/null", {}});
}

class BrowserFieldReadTest : public ::testing::TestWithParam<Browser> {
protected:
    void SetUp() override {
        if (!browserInstalled(testing::BrowserPage::program(GetParam()))) {
            GTEST_SKIP() << testing::BrowserPage::program(GetParam()) << " is not installed";
        }
        TAMSEL_START_DESKTOP(desktop, true);
        ASSERT_TRUE(screen.openScreen(std::getenv("DISPLAY")));
        // The app switches the session's accessibility on as it starts (and a desktop keeps it on); a
        // browser started later finds it on.
        ASSERT_TRUE(testing::AccessibilityBus::switchOn(std::getenv("DBUS_SESSION_BUS_ADDRESS")));
        page = std::make_unique<testing::BrowserPage>(GetParam(), directory.path() / "browser.log");
        // The keyboard goes to the browser's window, as a window manager gives it on a click.
        const auto window = screen.waitForWindow(testing::BrowserPage::windowTitle(GetParam()));
        ASSERT_TRUE(window) << "no browser window; its log is in " << directory.path();
        screen.focus(window->id);
        ASSERT_TRUE(page->waitForFocus("name"))
            << "the page never loaded; its log is in " << directory.path();
    }

    void TearDown() override {
        page.reset();
        screen.closeScreen();
    }

    // Reads until the focused field holds `text` before the caret, or time runs out: the browser puts its
    // page on the bus a moment after it is asked. Until then the destination is unknown, never a
    // window without a text field.
    json readUntilText(const std::string& text) {
        json destination;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        do {
            destination = json::parse(testing::AccessibleDesktop::probe({"capture"}), nullptr, false);
            EXPECT_TRUE(destination.is_object());
            EXPECT_NE(destination.value("focus", ""), "noTextField") << destination;
            ++reads;
        } while (destination.value("textBeforeCursor", json()) != text && !HasFailure() &&
                 std::chrono::steady_clock::now() < deadline);
        return destination;
    }

    testing::TemporaryDirectory directory;
    std::unique_ptr<testing::AccessibleDesktop> desktop;
    testing::X11Screen screen;
    std::unique_ptr<testing::BrowserPage> page;
    int reads = 0;
};

TEST_P(BrowserFieldReadTest, AWebPagesFieldsAreTextFieldsWithTheirTextBeforeTheCaret) {
    json destination = readUntilText("Hello there");
    EXPECT_EQ(destination["focus"], "textField");
    EXPECT_EQ(destination["textBeforeCursor"], "Hello there");
    EXPECT_EQ(destination["hasSelection"], false);
    EXPECT_EQ(destination["domain"], "127.0.0.1");
    RecordProperty("readsUntilTheFieldShowed", reads);

    screen.type(tabKeysym);
    ASSERT_TRUE(page->waitForFocus("notes"));
    destination = readUntilText("");
    EXPECT_EQ(destination["focus"], "textField");
    EXPECT_EQ(destination["textBeforeCursor"], "");
    // An empty field: no punctuation on its line, so a short message loses its final period.
    EXPECT_EQ(destination["retainFinalPeriod"], false);
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserFieldReadTest,
                         ::testing::Values(Browser::chromium, Browser::firefox),
                         [](const ::testing::TestParamInfo<Browser>& info) {
                             return info.param == Browser::chromium ? "Chromium" : "Firefox";
                         });

} // namespace
} // namespace tamsel
