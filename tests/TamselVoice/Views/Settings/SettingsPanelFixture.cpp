/*
 * Builds a settings model and a main window over fakes and plain flags, then takes them apart in
 * order. The settings read permissions and the login item through closures that point into the
 * fixture, so a flag changed by a test is seen at the next read, not before. Changes reach the
 * widgets through posted work, which is why tests pump before they look.
 */
#include "tests/TamselVoice/Views/Settings/SettingsPanelFixture.h"

#include "Core/Dictation/Shortcuts/ShortcutRecorder.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

SettingsStatus::Sources panelTestSources(std::shared_ptr<platform::FakeAudioPermissions> permissions,
                                         bool* systemAudio, bool* loginItem, int* reads) {
    // Only the trust read is counted, so the counter stands for one reading of the statuses.
    return {[reads] {
                ++*reads;
                return platform::AccessibilityTrust::installed()->isTrusted();
            },
            std::move(permissions), [loginItem] { return *loginItem; },
            [loginItem](bool enabled, const platform::Logger&) { *loginItem = enabled; },
            [systemAudio] { return *systemAudio; }};
}

} // namespace

// The comma expression puts the application and both fakes in place before the settings are made.
SettingsPanelTest::SettingsPanelTest()
    : settingsOwner_((ensureOffscreenApplication(), platform::AccessibilityTrust::install(trust_),
                      platform::PermissionPanes::install(panes_),
                      std::make_unique<SettingsWindow>(
                          state_, nullptr, nullptr, defaults_,
                          panelTestSources(permissions_, &systemAudio_, &loginItem_, &statusReads_)))),
      settings_(*settingsOwner_) {
    WindowActions actions;
    actions.openSettings = [this] { settings_.show(SettingsWindow::Tab::general); };
    actions.lastUpdateCheck = [] { return std::optional<platform::Date>(); };
    MainWindowServices services;
    services.queue = &queue_;
    services.clock = clock_;
    services.now = wall_.reader();
    services.defaults = &defaults_;
    main_ = std::make_unique<MainWindow>(state_, settings_, actions, services);
}

SettingsPanelTest::~SettingsPanelTest() {
    // The main window refers to the settings, so it goes first, and its posted work runs while
    // they still exist.
    main_.reset();
    pump();
    settingsOwner_.reset();
    ShortcutRecorder::end();
    platform::PermissionPanes::install(nullptr);
    platform::AccessibilityTrust::install(nullptr);
}

void SettingsPanelTest::pump() {
    settleWidgets(queue_, executor_);
}

SettingsStatus::Sources SettingsPanelTest::fakeSources() {
    return panelTestSources(permissions_, &systemAudio_, &loginItem_, &statusReads_);
}

void SettingsPanelTest::beginRecording(Shortcuts::Slot slot) {
    state_.beginRecording(slot);
    pump();
}

} // namespace tamsel::app::testing
