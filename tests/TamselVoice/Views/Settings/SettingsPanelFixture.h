#pragma once

#include <memory>

#include "Platform/Testing/FakeAudioPermissions.h"
#include "Platform/Testing/FakeInputServices.h"
#include "Platform/Testing/FakePermissionPanes.h"
#include "Platform/Testing/ManualWallClock.h"
#include "TamselVoice/Views/MainWindow/MainWindow.h"
#include "TamselVoice/Views/Settings/SettingsRoot.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {

// The settings panel in a main window over a test state, offscreen, with every permission granted and
// the login item off until a test says otherwise; panes opened are recorded.
class SettingsPanelTest : public AppStateTest {
protected:
    SettingsPanelTest();
    ~SettingsPanelTest() override;

    // Runs posted Qt events and main-queue jobs until neither has any left.
    void pump();
    SettingsRoot& root() { return *static_cast<SettingsRoot*>(settings_.view()); }
    void beginRecording(Shortcuts::Slot slot);
    // Status sources over the fixture's fakes and flags.
    SettingsStatus::Sources fakeSources();

    std::shared_ptr<platform::FakeAccessibilityTrust> trust_ =
        std::make_shared<platform::FakeAccessibilityTrust>();
    std::shared_ptr<platform::FakeAudioPermissions> permissions_ =
        std::make_shared<platform::FakeAudioPermissions>();
    std::shared_ptr<platform::FakePermissionPanes> panes_ = std::make_shared<platform::FakePermissionPanes>();
    bool systemAudio_ = true;
    bool loginItem_ = false;
    int statusReads_ = 0;
    platform::ManualWallClock wall_{platform::Date::fromMillisecondsSince1970(1'797'501'600'000)};
    std::unique_ptr<SettingsWindow> settingsOwner_;
    SettingsWindow& settings_;
    std::unique_ptr<MainWindow> main_;
};

} // namespace tamsel::app::testing
