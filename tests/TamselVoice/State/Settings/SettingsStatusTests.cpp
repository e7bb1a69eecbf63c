// The settings' statuses: flags read back from the platform, the microphone row's prompt or pane, the
// login item shown as the service reports it, and the cloud switches stored before they show.
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/Cloud/CloudSwitches.h"
#include "Platform/Audio/Permissions.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Testing/FakeAudioPermissions.h"
#include "Platform/Testing/FakePermissionPanes.h"
#include "Platform/Testing/ManualExecutor.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/Settings/AccountStatus.h"
#include "TamselVoice/State/Settings/SettingsStatus.h"
#include "tests/Support/ScopedEnvironment.h"

namespace tamsel::app {
namespace {

class SettingsStatusTest : public ::testing::Test {
protected:
    // Default member initializers run before this body, so panes_ already holds its fake here. The
    // installed panes are process-wide; the destructor takes them out again so that no later test
    // opens panes on this fixture's fake.
    SettingsStatusTest() { platform::PermissionPanes::install(panes_); }
    ~SettingsStatusTest() override { platform::PermissionPanes::install(nullptr); }

    SettingsStatus::Sources sources() {
        // Each lambda captures this and reads its member when called, so a test can flip trusted_
        // or loginItemWorks_ after the status is built and the next read sees it. Only the trust
        // read is counted, and reads_ stands in for the number of refreshes.
        return {[this] {
                    ++reads_;
                    return trusted_;
                },
                permissions_, [this] { return loginItemOn_; },
                [this](bool enabled, const platform::Logger&) {
                    loginRequests_.push_back(enabled);
                    // With loginItemWorks_ false, a request to turn the item on still leaves it
                    // off, as a service that ignores the request would. Turning it off gives off
                    // either way.
                    loginItemOn_ = enabled && loginItemWorks_;
                },
                [this] { return systemAudio_; }};
    }

    SettingsStatus::Await awaiter() {
        return [this](std::function<void()> step, std::function<void()> then) {
            // The step returns nothing while Awaited carries a value, so true is a filler that the
            // continuation ignores.
            awaitStep(
                executor_, queue_, lifetime_,
                [step = std::move(step)] {
                    step();
                    return true;
                },
                [then = std::move(then)](Awaited<bool>&) { then(); });
        };
    }

    void settle() {
        // A step run by the executor can queue work, and that work can start another step, so the
        // loop goes on until a pass finds both idle. The sum runs both sides on each pass, where
        // || would skip the executor whenever the queue had something.
        while (queue_.runUntilIdle() + executor_.runAll() > 0) {
        }
    }

    int reads_ = 0;
    bool trusted_ = true;
    bool loginItemOn_ = false;
    bool loginItemWorks_ = true;
    bool systemAudio_ = true;
    std::vector<bool> loginRequests_;
    std::shared_ptr<platform::FakeAudioPermissions> permissions_ =
        std::make_shared<platform::FakeAudioPermissions>();
    std::shared_ptr<platform::FakePermissionPanes> panes_ = std::make_shared<platform::FakePermissionPanes>();
    platform::MainQueue queue_;
    platform::ManualExecutor executor_;
    // Declared last and so destroyed first, before the executor and the queue it is passed along
    // with.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

TEST_F(SettingsStatusTest, NothingIsReadUntilTheFirstRefreshAndEachRefreshNotifiesOnlyRealChanges) {
    SettingsStatus status(sources(), awaiter());
    // The fakes would already answer granted, so false here means not read yet rather than
    // refused. hasRead() is what tells the two apart.
    EXPECT_EQ(reads_, 0);
    EXPECT_FALSE(status.hasRead());
    EXPECT_FALSE(status.accessibilityGranted.get());
    EXPECT_FALSE(status.microphoneGranted.get());
    status.refresh();
    EXPECT_EQ(reads_, 1);
    EXPECT_TRUE(status.hasRead());
    EXPECT_TRUE(status.accessibilityGranted.get());
    EXPECT_TRUE(status.microphoneGranted.get());
    EXPECT_FALSE(status.microphoneNotDetermined.get());
    int changes = 0;
    // Tracking starts after the first refresh, so the changes that one made are not counted. The
    // accessibility flag is true at this point, so || stops there, and that is the flag flipped
    // below.
    withObservationTracking(
        [&] { return status.accessibilityGranted.get() || status.systemAudioGranted.get(); },
        [&] { ++changes; });
    status.refresh();
    EXPECT_EQ(changes, 0);
    // The refresh before this one read the same answers and left the count at 0, so the single
    // change counted next comes from this flip alone.
    trusted_ = false;
    status.refresh();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(status.accessibilityGranted.get());
}

TEST_F(SettingsStatusTest, AnUndecidedMicrophonePromptsAndReadsTheAnswerBack) {
    permissions_->setMicrophoneAuthorization(platform::CaptureAuthorization::notDetermined);
    // The answer is what the prompt will return later; until then the authorization stays
    // undecided, which is why the first refresh shows the microphone as not determined.
    permissions_->setMicrophoneAnswer(false);
    SettingsStatus status(sources(), awaiter());
    status.refresh();
    ASSERT_TRUE(status.microphoneNotDetermined.get());
    status.requestMicrophone();
    settle();
    EXPECT_EQ(permissions_->microphoneRequests(), 1);
    // Neither undecided nor granted means refused, and that pair of values is what sends the next
    // request to the settings pane.
    EXPECT_FALSE(status.microphoneNotDetermined.get());
    EXPECT_FALSE(status.microphoneGranted.get());
    EXPECT_TRUE(panes_->opened().empty());

    // Refused once, the row opens the microphone's settings instead of prompting.
    status.requestMicrophone();
    settle();
    // Still 1: the count from the first prompt has not moved, so the second request went to the
    // pane alone.
    EXPECT_EQ(permissions_->microphoneRequests(), 1);
    EXPECT_EQ(panes_->opened(),
              std::vector<platform::PermissionPanes::Pane>{platform::PermissionPanes::Pane::microphone});
}

TEST_F(SettingsStatusTest, TheLoginSwitchShowsWhatTheLoginItemReports) {
    SettingsStatus status(sources(), awaiter());
    status.setLoginItem(true);
    EXPECT_TRUE(status.openAtLogin.get());
    // From here the item refuses to turn on. Off gives false, then on gives true && false, so the
    // switch ends off although all three requests reached the item in order.
    loginItemWorks_ = false;
    status.setLoginItem(false);
    status.setLoginItem(true);
    EXPECT_EQ(loginRequests_, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(status.openAtLogin.get());
}

TEST(AccountStatusTest, BothSwitchesAreOnWhenFreshAndFlippingOneStoresFalse) {
    // Declared before the defaults and the account, so the home they keep their file in outlives
    // both.
    tamsel::testing::IsolatedHome home;
    platform::UserDefaults defaults(home.configHome() / "defaults.json");
    AccountStatus account(nullptr, defaults);
    EXPECT_TRUE(account.cleanupEnabled.get());
    EXPECT_TRUE(account.notesEnabled.get());
    account.setNotesEnabled(false);
    EXPECT_FALSE(account.notesEnabled.get());
    EXPECT_EQ(defaults.boolean(CloudSwitches::notesKey), false);
    // An unset key reads as on. Only the flipped switch is written, so an empty optional here
    // shows that building the account stored no default of its own.
    EXPECT_FALSE(defaults.boolean(CloudSwitches::cleanupKey).has_value());

    // A change made elsewhere shows after a refresh.
    defaults.set(CloudSwitches::cleanupKey, nlohmann::json(false));
    account.refresh();
    EXPECT_FALSE(account.cleanupEnabled.get());

    // Beside the switches, the keyring item the features read their credential from.
    EXPECT_EQ(AccountStatus::credentialNeeded(),
              "Both need your cloud credential in the desktop's keyring, as the item with service " +
                  platform::mainBundleIdentifier() +
                  " and account cloud. Without it, dictation is pasted as you said it and meetings keep your "
                  "own notes.");
}

} // namespace
} // namespace tamsel::app
