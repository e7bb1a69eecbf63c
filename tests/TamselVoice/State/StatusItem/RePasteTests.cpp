// Pasting a recent dictation again into the application that was in front when the tray menu opened,
// and the copy that stands in whenever that cannot be done.
#include "TamselVoice/State/StatusItem/RePaste.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Testing/FakeDeliveryServices.h"
#include "Platform/Testing/ManualClock.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using platform::RunningApplication;

constexpr std::int64_t ownProcess = 100;
const RunningApplication ownWindow{"com.tamselvoice.app",
                                   ownProcess,
                                   std::nullopt,
                                   std::nullopt,
                                   platform::ActivationPolicy::regular,
                                   0x400001};
const RunningApplication editor{
    "org.gnome.TextEditor", 200, std::nullopt, std::nullopt, platform::ActivationPolicy::regular, 0x600003};
const RunningApplication terminal{
    "org.gnome.Terminal", 300, std::nullopt, std::nullopt, platform::ActivationPolicy::regular, 0x800005};

// The desktop as fakes, and what the re-paste did: pasted, copied and announced.
struct RePasteFakes {
    RePasteFakes() {
        RePaste::Environment environment;
        environment.applications = applications_;
        environment.focus = [this] { return focus_; };
        // As the paster's thread does, the answer comes later, through the queue.
        environment.paste = [this](const std::string& text, std::function<void(bool)> typed) {
            if (!pasteFails_) {
                pasted_.push_back(text);
            }
            queue_.async([typed = std::move(typed), sent = !pasteFails_] { typed(sent); });
        };
        environment.copy = [this](const std::string& text) { copied_.push_back(text); };
        environment.queue = &queue_;
        environment.clock = clock_;
        environment.ownProcess = ownProcess;
        rePaste_ = std::make_unique<RePaste>([this](std::int64_t chars) { announced_.push_back(chars); },
                                             std::move(environment));
    }
    RePasteFakes(const RePasteFakes&) = delete;
    RePasteFakes& operator=(const RePasteFakes&) = delete;

    void openMenuWith(std::optional<RunningApplication> front) {
        applications_->setFrontmost(std::move(front));
        rePaste_->menuWillOpen();
    }

    // One check of the wait for the application: queued, then the wait sleeps again.
    void nextCheck() {
        ASSERT_TRUE(clock_->waitForSleepers(1));
        queue_.runUntilIdle();
    }

    bool wasCopied(const std::string& text, std::int64_t chars) const {
        return pasted_.empty() && copied_ == std::vector<std::string>{text} &&
               announced_ == std::vector<std::int64_t>{chars};
    }

    std::shared_ptr<platform::FakeRunningApplications> applications_ =
        std::make_shared<platform::FakeRunningApplications>();
    platform::MainQueue queue_;
    std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
    Destination::Focus focus_ = Destination::Focus::textField;
    bool pasteFails_ = false;
    std::vector<std::string> pasted_;
    std::vector<std::string> copied_;
    std::vector<std::int64_t> announced_;
    std::unique_ptr<RePaste> rePaste_;
};

class RePasteTest : public ::testing::Test, protected RePasteFakes {};

TEST_F(RePasteTest, PastesIntoTheApplicationStillInFront) {
    openMenuWith(editor);
    EXPECT_EQ(rePaste_->previousApp(), editor);
    rePaste_->paste("Line one.\nLine two.");
    EXPECT_EQ(pasted_, std::vector<std::string>{"Line one.\nLine two."});
    EXPECT_TRUE(copied_.empty());
    EXPECT_TRUE(announced_.empty());
    EXPECT_TRUE(applications_->activated().empty());
}

TEST_F(RePasteTest, CopiesAndAnnouncesWhereThereIsNoApplicationToPasteInto) {
    struct Case {
        const char* name;
        std::function<void(RePasteFakes&)> arrange;
    };
    const std::vector<Case> cases = {
        {"opened while this app was in front", [](RePasteFakes& test) { test.openMenuWith(ownWindow); }},
        {"opened with nothing in front", [](RePasteFakes& test) { test.openMenuWith(std::nullopt); }},
        {"never opened", [](RePasteFakes&) {}},
        {"the application quit",
         [](RePasteFakes& test) {
             test.openMenuWith(editor);
             test.applications_->terminate(editor.processIdentifier);
         }},
        {"no text field has the focus",
         [](RePasteFakes& test) {
             test.openMenuWith(editor);
             test.focus_ = Destination::Focus::noTextField;
         }},
        {"the keystroke cannot be sent",
         [](RePasteFakes& test) {
             test.openMenuWith(editor);
             test.pasteFails_ = true;
         }},
    };
    for (const Case& item : cases) {
        RePasteFakes fresh;
        item.arrange(fresh);
        // "é" as e + U+0301 is one character.
        fresh.rePaste_->paste("Caf\x65\xCC\x81 at noon.");
        fresh.queue_.runUntilIdle();
        EXPECT_TRUE(fresh.wasCopied("Caf\x65\xCC\x81 at noon.", 13)) << item.name;
        EXPECT_TRUE(fresh.applications_->activated().empty()) << item.name;
    }
}

// The click returns before the keystroke is known; a failure told after the re-paste is gone is dropped.
TEST_F(RePasteTest, AKeystrokeThatFailsIsCopiedOnceItsAnswerComes) {
    openMenuWith(editor);
    pasteFails_ = true;
    rePaste_->paste("Hello.");
    EXPECT_TRUE(copied_.empty());
    queue_.runUntilIdle();
    EXPECT_TRUE(wasCopied("Hello.", 6));

    copied_.clear();
    announced_.clear();
    rePaste_->paste("Again.");
    rePaste_.reset();
    queue_.runUntilIdle();
    EXPECT_TRUE(copied_.empty());
    EXPECT_TRUE(announced_.empty());
}

TEST_F(RePasteTest, BringsTheApplicationBackAndPastesOnceItIsInFront) {
    openMenuWith(editor);
    applications_->setFrontmost(terminal);
    applications_->setActivationIgnored(true);
    rePaste_->paste("Hello.");
    EXPECT_EQ(applications_->activated(), std::vector<RunningApplication>{editor});
    nextCheck();
    clock_->advance(50ms);
    nextCheck();
    EXPECT_TRUE(pasted_.empty());
    // It comes to the front between the second and third check; the third lands at once.
    applications_->setFrontmost(editor);
    clock_->advance(50ms);
    nextCheck();
    EXPECT_EQ(pasted_, std::vector<std::string>{"Hello."});
    clock_->advance(500ms);
    queue_.runUntilIdle();
    EXPECT_EQ(pasted_.size(), 1U);
    EXPECT_TRUE(copied_.empty());
}

TEST_F(RePasteTest, AnApplicationThatStaysBehindForTenChecksGetsACopy) {
    openMenuWith(editor);
    applications_->setFrontmost(terminal);
    applications_->setActivationIgnored(true);
    rePaste_->paste("Hello.");
    for (int check = 1; check < RePaste::frontChecks; ++check) {
        nextCheck();
        EXPECT_TRUE(copied_.empty()) << "check " << check;
        clock_->advance(50ms);
    }
    // The tenth check, at about half a second, lands in whatever is in front: not the editor.
    nextCheck();
    EXPECT_TRUE(wasCopied("Hello.", 6));
}

} // namespace
} // namespace tamsel::app
