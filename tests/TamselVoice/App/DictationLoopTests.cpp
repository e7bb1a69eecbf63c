/*
 * Drives DictationLoop::run through its roads to a shortcut (the app's own key tap, the desktop's
 * portal, a bound command) and checks what each leaves behind. The fixture's run helper hands the
 * loop a switchable trust, the fake clock and the queue, with callbacks that count starts and
 * serves. The loop works in a task of its own, so a test first waits for the task or for a sleeper
 * on the clock, then drains queue_, and only then reads state_. The log is compared as a whole
 * sequence, so a missing, extra or reordered line fails the test.
 */
#include "TamselVoice/App/DictationLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Testing/LogCapture.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

class SwitchedTrust final : public platform::AccessibilityTrust {
public:
    // Atomic because a test sets the flag while the loop's task is still running and may be
    // asking.
    bool isTrusted() override { return trusted.load(); }
    std::atomic<bool> trusted = false;
};

class DictationLoopTest : public AppStateTest {
protected:
    // The defaults give the plainest case: the app's own key tap, no known desktop, no bound
    // triggers and no portal to wait for. The serve callback captures the fixture, as do most
    // start callbacks, so a test waits for the returned task before it ends.
    std::shared_ptr<platform::Task> run(std::function<void()> start,
                                        platform::ShortcutRoad road = platform::ShortcutRoad::keyTap,
                                        platform::DesktopFamily family = platform::DesktopFamily::other,
                                        std::map<std::string, std::string> triggers = {},
                                        std::function<bool(std::stop_token)> awaitPortal = {}) {
        return DictationLoop::run(state_,
                                  {trust_, clock_, std::move(start), &queue_, alive_, [this] { ++serves_; },
                                   [road] { return road; }, family, [triggers] { return triggers; },
                                   std::move(awaitPortal)},
                                  platform::Logger("com.tamselvoice", "app"));
    }

    // Keeps just the entries of the category that run gives its Logger, in the order they were
    // logged, so lines from other categories cannot upset the exact comparisons.
    std::vector<std::string> appMessages() const {
        std::vector<std::string> messages;
        for (const platform::LogEntry& entry : log_.entries()) {
            if (entry.category == "app") {
                messages.push_back(entry.message);
            }
        }
        return messages;
    }

    platform::LogCapture log_;
    std::shared_ptr<SwitchedTrust> trust_ = std::make_shared<SwitchedTrust>();
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Both counters are raised from callbacks the loop calls in its task and are read by the test,
    // hence atomic.
    std::atomic<int> starts_ = 0;
    std::atomic<int> serves_ = 0;
};

TEST_F(DictationLoopTest, TrustGrantedWhileWaitingTurnsIdleWithinASecondAndStartsTheShortcut) {
    std::shared_ptr<platform::Task> loop = run([this] { ++starts_; });
    // The loop must be asleep on the fake clock before time moves. An advance made earlier would
    // pass unnoticed, and the loop would then sleep for a second that never comes.
    ASSERT_TRUE(clock_->waitForSleepers(1));
    // State changes reach state_ through the queue, so without this the old dictation state would
    // still be read.
    queue_.runUntilIdle();
    EXPECT_EQ(state_.dictation.get(),
              DictationState(DictationState::Failed{"Allow Accessibility in Settings to use the hotkey"}));

    // The first second passes without trust. That the loop goes back to sleep shows it looked
    // again and found nothing, so the start count must still be 0.
    clock_->advance(std::chrono::seconds(1));
    ASSERT_TRUE(clock_->waitForSleepers(1));
    EXPECT_EQ(starts_, 0);
    // Set before the clock moves, so the look that follows the second sleep already finds the
    // trust.
    trust_->trusted = true;
    clock_->advance(std::chrono::seconds(1));
    loop->wait();
    queue_.runUntilIdle();

    EXPECT_EQ(state_.dictation.get(), DictationState(DictationState::Idle{}));
    EXPECT_EQ(starts_, 1);
    // The waiting line stands once, though the loop found no trust both at launch and a second
    // later.
    EXPECT_EQ(appMessages(), (std::vector<std::string>{"waiting for accessibility", "accessibility trusted",
                                                       "dictation starts with the app's own shortcuts"}));
    // The loop wrote the state here, first Failed and then Idle, so a mark exists; it carries no
    // sequence.
    ASSERT_TRUE(state_.dictationMarks.latest().has_value());
    EXPECT_EQ(state_.dictationMarks.latest()->sequence, std::nullopt);
}

TEST_F(DictationLoopTest, TrustAtLaunchWritesNoStateAndLogsTheTrustAndTheRoad) {
    trust_->trusted = true;
    // The wait returns without the clock being advanced: with trust there from the start, the loop
    // has no reason to sleep.
    run([this] { ++starts_; })->wait();
    queue_.runUntilIdle();
    EXPECT_EQ(state_.dictation.get(), DictationState(DictationState::Idle{}));
    // No mark means the Idle above is the state the fixture began with, not one the loop wrote.
    // That is the difference from trust granted late.
    EXPECT_FALSE(state_.dictationMarks.latest().has_value());
    EXPECT_EQ(appMessages(), (std::vector<std::string>{"accessibility trusted",
                                                       "dictation starts with the app's own shortcuts"}));
    // The command is served on the key tap road too, not just where it is the sole way to dictate.
    EXPECT_EQ(serves_, 1);
}

// sway, GNOME: nothing to wait for and nothing to install; the command is served and the pill says how to
// bind it.
TEST_F(DictationLoopTest, WhereTheDesktopGivesAppsNoShortcutTheCommandIsServedAndThePillSaysHowToBindIt) {
    // Trust is left false on purpose: this road finishes without it, and the log below has no
    // accessibility line.
    run([this] { ++starts_; }, platform::ShortcutRoad::command, platform::DesktopFamily::sway)->wait();
    queue_.runUntilIdle();
    EXPECT_EQ(starts_, 0);
    EXPECT_EQ(serves_, 1);
    // The triggers are nullopt although the callback would hand back an empty map. An empty map
    // stands for a portal that bound nothing, which is another case with another message.
    EXPECT_EQ(state_.shortcutAccess.get(),
              (ShortcutAccess{platform::ShortcutRoad::command, platform::DesktopFamily::sway, std::nullopt}));
    EXPECT_EQ(state_.dictation.get(), DictationState(DictationState::Failed{
                                          "No app shortcuts here: bind \u201ctamsel dictation start\u201d "
                                          "and \u201ctamsel dictation stop\u201d in sway\u2019s config"}));
    EXPECT_EQ(appMessages(),
              std::vector<std::string>{
                  "dictation starts with `tamsel dictation toggle` (or `start` and `stop`) bound in the "
                  "desktop's own settings: this desktop gives apps no shortcut"});
}

// A portal that answers only after the app asked (KDE's, for an app started at login): the command serves
// and the pill says how to bind it until then, and the portal's shortcuts are taken once it is there.
TEST_F(DictationLoopTest, APortalThatAnswersLateIsTakenWhenItDoes) {
    trust_->trusted = true;
    std::promise<void> answered;
    // Shared because the callback is stored in a std::function, which needs a copyable callable,
    // and a plain std::future can only be moved.
    std::shared_future<void> portalThere = answered.get_future().share();
    std::shared_ptr<platform::Task> loop =
        run([this] { ++starts_; }, platform::ShortcutRoad::command, platform::DesktopFamily::kde,
            {{"hold", "Ctrl+Alt+D"}, {"toggle", "Ctrl+Alt+Space"}},
            [portalThere](std::stop_token) {
                // Blocks until the promise is set and does not look at the stop token, so the
                // promise has to be set before the test waits for the loop.
                portalThere.wait();
                return true;
            });
    // The road, the command's endpoint and the pill each arrive on their own: wait for all three.
    const auto commandShown = [this] {
        // Drained on each look, since the road and the pill change only when the test runs the
        // queue.
        queue_.runUntilIdle();
        return state_.shortcutAccess.get().road == platform::ShortcutRoad::command && serves_ == 1 &&
               state_.dictation.get().get<DictationState::Failed>() != nullptr;
    };
    // Real time, not clock_, because this waits for another thread to get on with its work. If the
    // 30 seconds run out, the test goes on and the expectations below show which part did not
    // arrive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!commandShown() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // KDE's text names the toggle command alone, where sway's names start and stop.
    EXPECT_EQ(state_.dictation.get(),
              DictationState(DictationState::Failed{
                  "No app shortcuts here: bind \u201ctamsel dictation toggle\u201d in System Settings"}));
    // Trust is already granted, so what holds the start back is the portal's answer.
    EXPECT_EQ(starts_, 0);
    EXPECT_EQ(serves_, 1);

    // Lets the callback return true, which moves the loop from the command to the portal.
    answered.set_value();
    loop->wait();
    queue_.runUntilIdle();
    EXPECT_EQ(starts_, 1);
    // The road callback still answers command, so the portal road comes from the awaited answer.
    // The triggers are filled in now as well.
    EXPECT_EQ(state_.shortcutAccess.get(),
              (ShortcutAccess{
                  platform::ShortcutRoad::portal, platform::DesktopFamily::kde,
                  std::map<std::string, std::string>{{"hold", "Ctrl+Alt+D"}, {"toggle", "Ctrl+Alt+Space"}}}));
    EXPECT_EQ(state_.dictation.get(), DictationState(DictationState::Idle{}));
    // The trust line follows the portal's answer: on the command road the loop did not ask for
    // trust.
    EXPECT_EQ(appMessages(),
              (std::vector<std::string>{"dictation starts with `tamsel dictation toggle` (or `start` and "
                                        "`stop`) bound in the desktop's own "
                                        "settings: this desktop gives apps no shortcut",
                                        "the desktop's shortcut portal answered: its shortcuts are asked for",
                                        "accessibility trusted",
                                        "dictation starts with the desktop's shortcuts, bound through its "
                                        "portal (Hold to talk: Ctrl+Alt+D. Toggle: Ctrl+Alt+Space.)"}));
}

TEST_F(DictationLoopTest, UnderThePortalTheLogAndTheStateSayWhatTheDesktopBound) {
    trust_->trusted = true;
    // The portal is there from the start, so no wait callback is passed and the log has no line
    // about the command.
    run([this] { ++starts_; }, platform::ShortcutRoad::portal, platform::DesktopFamily::kde,
        {{"hold", "Ctrl+Alt+D"}, {"toggle", "Ctrl+Alt+Space"}})
        ->wait();
    queue_.runUntilIdle();
    EXPECT_EQ(state_.dictation.get(), DictationState(DictationState::Idle{}));
    EXPECT_EQ(state_.shortcutAccess.get().triggers,
              (std::map<std::string, std::string>{{"hold", "Ctrl+Alt+D"}, {"toggle", "Ctrl+Alt+Space"}}));
    // The log shows the trigger keys by their display names: "hold" becomes "Hold to talk" and
    // "toggle" becomes "Toggle".
    EXPECT_EQ(appMessages(),
              (std::vector<std::string>{"accessibility trusted",
                                        "dictation starts with the desktop's shortcuts, bound through its "
                                        "portal (Hold to talk: Ctrl+Alt+D. Toggle: Ctrl+Alt+Space.)"}));
}

// KDE answering with no shortcut: not "installed", and the pill says where to set one.
TEST_F(DictationLoopTest, APortalThatBoundNoShortcutSaysSo) {
    trust_->trusted = true;
    // Two things come together here: start throws, and the triggers are left at the default empty
    // map.
    run([] { throw std::runtime_error("Accessibility permission is required."); },
        platform::ShortcutRoad::portal, platform::DesktopFamily::kde)
        ->wait();
    queue_.runUntilIdle();
    EXPECT_TRUE(state_.shortcutAccess.get().portalBoundNone());
    // The missing shortcut decides the pill's text. The same kind of throw on the key tap road
    // gives "Hotkey unavailable", as the next test shows.
    EXPECT_EQ(state_.dictation.get(), DictationState(DictationState::Failed{
                                          "No shortcut bound: set one in System Settings, Shortcuts"}));
    EXPECT_EQ(appMessages(),
              (std::vector<std::string>{
                  "accessibility trusted", "dictation stopped: Accessibility permission is required.",
                  "dictation starts with `tamsel dictation toggle` only: the desktop bound no "
                  "shortcut"}));
}

TEST_F(DictationLoopTest, AShortcutThatCannotBeInstalledShowsHotkeyUnavailable) {
    trust_->trusted = true;
    // An exception from start ends the attempt but not the test: the loop catches it, and the wait
    // returns.
    run([] { throw std::runtime_error("The keyboard cannot be watched."); })->wait();
    queue_.runUntilIdle();
    // The pill gets a fixed short text; the exception's own words go to the log.
    EXPECT_EQ(state_.dictation.get(), DictationState(DictationState::Failed{"Hotkey unavailable"}));
    EXPECT_EQ(appMessages(),
              (std::vector<std::string>{"accessibility trusted",
                                        "dictation stopped: The keyboard cannot be watched."}));
}

} // namespace
} // namespace tamsel::app::testing
