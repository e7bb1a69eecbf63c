#include "TamselVoice/App/DictationLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Testing/LogCapture.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

class SwitchedTrust final : public platform::AccessibilityTrust {
public:
    bool isTrusted() override { return trusted.load(); }
    std::atomic<bool> trusted = false;
};

class DictationLoopTest : public AppStateTest {
protected:
    std::shared_ptr<platform::Task> run(std::function<void()> start) {
        return DictationLoop::run(state_, {trust_, clock_, std::move(start), &queue_, alive_},
                                  platform::Logger("com.tamselvoice", "app"));
    }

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
    std::atomic<int> starts_ = 0;
};

TEST_F(DictationLoopTest, TrustGrantedWhileWaitingTurnsIdleWithinASecondAndStartsTheShortcut) {
    std::shared_ptr<platform::Task> loop = run([this] { ++starts_; });
    ASSERT_TRUE(clock_->waitForSleepers(1));
    queue_.runUntilIdle();
    EXPECT_EQ(state_.dictation.get(),
              DictationState(DictationState::Failed{"Allow Accessibility in Settings to use the hotkey"}));

    clock_->advance(std::chrono::seconds(1));
    ASSERT_TRUE(clock_->waitForSleepers(1));
    EXPECT_EQ(starts_, 0);
    trust_->trusted = true;
    clock_->advance(std::chrono::seconds(1));
    loop->wait();
    queue_.runUntilIdle();

    EXPECT_EQ(state_.dictation.get(), DictationState(DictationState::Idle{}));
    EXPECT_EQ(starts_, 1);
    EXPECT_EQ(appMessages(),
              (std::vector<std::string>{"waiting for accessibility", "accessibility trusted"}));
    ASSERT_TRUE(state_.dictationMarks.latest().has_value());
    EXPECT_EQ(state_.dictationMarks.latest()->sequence, std::nullopt);
}

TEST_F(DictationLoopTest, TrustAtLaunchWritesNoStateAndLogsOnlyTheTrust) {
    trust_->trusted = true;
    run([this] { ++starts_; })->wait();
    queue_.runUntilIdle();
    EXPECT_EQ(state_.dictation.get(), DictationState(DictationState::Idle{}));
    EXPECT_FALSE(state_.dictationMarks.latest().has_value());
    EXPECT_EQ(appMessages(), std::vector<std::string>{"accessibility trusted"});
}

TEST_F(DictationLoopTest, AShortcutThatCannotBeInstalledShowsHotkeyUnavailable) {
    trust_->trusted = true;
    run([] { throw std::runtime_error("The keyboard cannot be watched."); })->wait();
    queue_.runUntilIdle();
    EXPECT_EQ(state_.dictation.get(), DictationState(DictationState::Failed{"Hotkey unavailable"}));
    EXPECT_EQ(appMessages(),
              (std::vector<std::string>{"accessibility trusted",
                                        "dictation stopped: The keyboard cannot be watched."}));
}

} // namespace
} // namespace tamsel::app::testing
