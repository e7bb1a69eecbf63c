// Web pages in real browsers (Debian's Chromium and Firefox ESR) started as users start them, with no
// accessibility switch of their own, on a private X server, session bus and accessibility bus whose
// accessibility is on, as the app leaves it. Chromium puts its page on the bus only once a client asks it
// what screen readers ask; Firefox does once the session's accessibility is on.
//
// The destination reader runs as the destination-probe program; dictation (into Chromium) as the
// dictation-harness program, a fixture tone as its microphone and the right Control key held with XTest.
// The words land in the page's fields joined to the text already there, the harness says it pasted, and
// the clipboard the user had comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <tuple>

#include "tests/Desktop/Delivery/BrowserPage.h"
#include "tests/Desktop/Delivery/DeliveryTools.h"
#include "tests/Desktop/X11/HarnessProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaitUntil.h"
#include "tests/Support/X11Screen.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Browser = testing::BrowserPage::Browser;

class BrowserFieldTest : public ::testing::TestWithParam<Browser> {
protected:
    // The hold shortcut, right Control, and Tab, as X keysyms.
    static constexpr unsigned long holdShortcutKeysym = 0xffe4;
    static constexpr unsigned long tabKeysym = 0xff09;
    // What the user had copied before dictating.
    static inline const std::string usersClipboard = "my precious clipboard";

    void SetUp() override {
        for (const std::string program : {testing::BrowserPage::program(GetParam()), "xclip"}) {
            if (!testing::programInstalled(program)) {
                GTEST_SKIP() << program << " is not installed";
            }
        }
        TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
        ASSERT_TRUE(screen.openScreen(std::getenv("DISPLAY")));
        ASSERT_TRUE(testing::AccessibilityBus::switchOn(std::getenv("DBUS_SESSION_BUS_ADDRESS")));
    }

    // Shows the page in the browser, its window given the keyboard as a window manager gives it on a
    // click, and waits until its first field has focus.
    void openPage(const testing::BrowserPage::Page& shown = testing::BrowserPage::Page()) {
        page = std::make_unique<testing::BrowserPage>(GetParam(), directory.path() / "browser.log", shown);
        const auto window = screen.waitForWindow(testing::BrowserPage::windowTitle(GetParam()));
        ASSERT_TRUE(window) << "no browser window";
        screen.focus(window->id);
        ASSERT_TRUE(page->waitForFocus("name")) << "the page never loaded";
    }

    void TearDown() override {
        harness.reset();
        page.reset();
        screen.closeScreen();
    }

    // Reads until the focused field holds `text` before the caret, and with `withDomain` the page's host
    // was read too, or time runs out: the browser puts its page on the bus a moment after it is asked,
    // and a loaded machine's browser may miss a request's 50 ms. Until then the destination is unknown,
    // never a window without a text field.
    json readUntilText(const std::string& text, bool withDomain = false) {
        json destination;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        do {
            destination = json::parse(testing::probeDestination({"capture"}), nullptr, false);
            EXPECT_TRUE(destination.is_object());
            EXPECT_NE(destination.value("focus", ""), "noTextField") << destination;
            ++reads;
        } while ((destination.value("textBeforeCursor", json()) != text ||
                  (withDomain && destination.value("domain", json()).is_null())) &&
                 !HasFailure() && std::chrono::steady_clock::now() < deadline);
        return destination;
    }

    // The clipboard given to an xclip that holds what the user copied.
    static bool holdUsersClipboard() {
        return testing::runToSuccess(
            {"sh", "-c", "printf %s \"$1\" | xclip -selection clipboard", "hold", usersClipboard});
    }

    // The dictation harness answering `words`, its microphone a tone, the clipboard holding what the user
    // copied before.
    void startHarness(const std::string& words) {
        const std::filesystem::path tone = directory.path() / "tone.wav";
        testing::writeTone(tone, 3);
        environment.set("TAMSEL_MIC_FIXTURE", tone.string());
        ASSERT_TRUE(holdUsersClipboard());
        harness = std::make_unique<testing::HarnessProcess>(
            std::vector<std::string>{"--text", words, "--no-cleanup"});
        ASSERT_EQ(harness->line(30s), "ready");
        ASSERT_EQ(json::parse(harness->line()), json::parse(R"({"idle":{}})"));
    }

    // Holds the shortcut for a second over the page and returns what the dictation ended in.
    json dictate() {
        screen.pressKey(holdShortcutKeysym);
        std::this_thread::sleep_for(1s);
        screen.releaseKey(holdShortcutKeysym);
        EXPECT_EQ(harness->nextOutcome(), json::parse(R"({"transcribing":{"stage":"speech"}})"));
        const json outcome = harness->nextOutcome();
        EXPECT_EQ(harness->nextOutcome(), json::parse(R"({"idle":{}})"));
        return outcome;
    }

    testing::TemporaryDirectory directory;
    testing::ScopedEnvironment environment;
    std::unique_ptr<testing::PrivateDesktop> desktop;
    testing::X11Screen screen;
    std::unique_ptr<testing::BrowserPage> page;
    std::unique_ptr<testing::HarnessProcess> harness;
    int reads = 0;
};

// Dictation into both: Chromium, the browser that needs the reader to ask for its page, and Firefox, which
// now and then answers the reader later than its 50 ms while it handles the shortcut's key press.
class BrowserDictationTest : public BrowserFieldTest {};

TEST_P(BrowserFieldTest, AWebPagesFieldsAreTextFieldsWithTheirTextBeforeTheCaret) {
    ASSERT_NO_FATAL_FAILURE(openPage());
    json destination = readUntilText("Hello there", true);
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

TEST_P(BrowserDictationTest, TheWordsJoinTheFieldsTextTheAppSaysPastedAndTheClipboardComesBack) {
    ASSERT_NO_FATAL_FAILURE(openPage());
    startHarness("Ship the harbour plans today");
    // After "Hello there" the words go on the sentence: a space, and the first word lower-cased.
    EXPECT_EQ(dictate(), json::parse(R"({"pasted":{"chars":29}})"));
    EXPECT_TRUE(page->waitForValue("name", "Hello there ship the harbour plans today"))
        << ::testing::PrintToString(page->values("name"));
    EXPECT_TRUE(testing::waitUntil([&] { return screen.clipboard() == usersClipboard; }))
        << screen.clipboard();

    // At the start of the empty text area they stand as dictated.
    screen.type(tabKeysym);
    ASSERT_TRUE(page->waitForFocus("notes"));
    EXPECT_EQ(dictate(), json::parse(R"({"pasted":{"chars":28}})"));
    EXPECT_TRUE(page->waitForValue("notes", "Ship the harbour plans today"))
        << ::testing::PrintToString(page->values("notes"));
    EXPECT_TRUE(testing::waitUntil([&] { return screen.clipboard() == usersClipboard; }))
        << screen.clipboard();

    // Each paste carried the words, never what the clipboard held before.
    EXPECT_EQ(page->pastes(),
              (std::vector<std::string>{" ship the harbour plans today", "Ship the harbour plans today"}));
    EXPECT_EQ(page->values("name").size(), 1u);
}

// A page that spends 0.7 s on every key (the held shortcut's repeats included) handles the paste keys
// late and answers the reader late too. The words still join the text before the caret, as the reader
// finds it once the page answers; they arrive once the page takes them, or, if it does not in time, stay
// on the clipboard as a copy; what the clipboard held before is never pasted.
TEST_P(BrowserDictationTest,
       ABusyPageGetsTheWordsJoinedToItsTextOrKeepsThemCopiedAndNeverTheEarlierClipboard) {
    ASSERT_NO_FATAL_FAILURE(openPage({"Dear team,", 700ms}));
    startHarness("Ship the harbour plans today");
    for (const auto& [field, before, delivered] :
         {std::tuple{"name", "Dear team,", " ship the harbour plans today"},
          std::tuple{"notes", "", "Ship the harbour plans today"}}) {
        SCOPED_TRACE(field);
        if (std::string(field) == "notes") {
            screen.type(tabKeysym);
            ASSERT_TRUE(page->waitForFocus("notes"));
            // The user copies again: a copy left by the first dictation is no earlier clipboard of theirs.
            ASSERT_TRUE(holdUsersClipboard());
        }
        const json outcome = dictate();
        const bool copied = outcome.contains("copied");
        EXPECT_TRUE(copied || outcome.contains("pasted")) << outcome;
        RecordProperty(std::string(field) + "Outcome", outcome.dump());
        if (!copied) {
            EXPECT_TRUE(page->waitForValue(field, std::string(before) + delivered))
                << ::testing::PrintToString(page->values(field));
        }
        // Taken, the paste gives the earlier clipboard back; left as a copy, the words stay.
        EXPECT_TRUE(testing::waitUntil([&] {
            return screen.clipboard() == (copied ? std::string(delivered) : usersClipboard);
        })) << screen.clipboard();
        for (const std::string& value : page->values(field)) {
            EXPECT_EQ(value.find(usersClipboard), std::string::npos) << value;
        }
    }
    RecordProperty("pastes", ::testing::PrintToString(page->pastes()));
    for (const std::string& pasted : page->pastes()) {
        EXPECT_NE(pasted, usersClipboard);
    }
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserFieldTest, ::testing::Values(Browser::chromium, Browser::firefox),
                         [](const ::testing::TestParamInfo<Browser>& browser) {
                             return browser.param == Browser::chromium ? "Chromium" : "Firefox";
                         });

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserDictationTest,
                         ::testing::Values(Browser::chromium, Browser::firefox),
                         [](const ::testing::TestParamInfo<Browser>& browser) {
                             return browser.param == Browser::chromium ? "Chromium" : "Firefox";
                         });

} // namespace
} // namespace tamsel
