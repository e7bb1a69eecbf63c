/*
 * Holds the state behind the settings card and drives the window that presents it. Showing the
 * card selects the tab, rereads the statuses and then attaches a view that is built once and
 * reused. Appearance and indicator choices are loaded from the user defaults at construction, and
 * each change updates the observed value before it is written back. Work that may block goes off
 * the main thread through AppState, and its follow-up for the statuses runs only while this model
 * still exists.
 */
#include "TamselVoice/Views/Settings/SettingsWindow.h"

#include <array>
#include <exception>
#include <utility>

#include <QTimer>
#include <nlohmann/json.hpp>

#include "Audio/SystemAudio/SystemCapture.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Permissions.h"
#include "Platform/Foundation/RawValues.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "TamselVoice/Shell/LoginItem.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/Settings/SettingsRoot.h"

namespace tamsel::app {

namespace {

// Used in both directions, to read a stored choice and to write one. These texts are what the user
// defaults hold, so renaming one makes choices saved under the old text load as the default.
constexpr std::array<std::pair<SettingsWindow::Appearance::Case, std::string_view>, 3>
    settingsAppearanceNames{{
        {SettingsWindow::Appearance::system, "system"},
        {SettingsWindow::Appearance::light, "light"},
        {SettingsWindow::Appearance::dark, "dark"},
    }};
constexpr std::array<std::pair<SettingsWindow::RecordingIndicator::Case, std::string_view>, 2>
    settingsIndicatorNames{{
        {SettingsWindow::RecordingIndicator::pill, "pill"},
        {SettingsWindow::RecordingIndicator::notch, "notch"},
    }};

} // namespace

std::optional<SettingsWindow::Appearance>
SettingsWindow::Appearance::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Appearance>(settingsAppearanceNames, rawValue);
}

SettingsWindow::Appearance SettingsWindow::Appearance::load(const platform::UserDefaults& defaults) {
    const std::optional<std::string> stored = defaults.string(appearanceKey);
    // Two misses end in the same default: no stored text at all, and a text the table lacks. A
    // stored "sepia", for example, loads as system.
    return stored ? fromRawValue(*stored).value_or(system) : system;
}

std::string_view SettingsWindow::Appearance::rawValue() const {
    return platform::raw_values::nameOf(settingsAppearanceNames, value_);
}

std::optional<SettingsWindow::RecordingIndicator>
SettingsWindow::RecordingIndicator::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<RecordingIndicator>(settingsIndicatorNames, rawValue);
}

SettingsWindow::RecordingIndicator
SettingsWindow::RecordingIndicator::load(const platform::UserDefaults& defaults) {
    const std::optional<std::string> stored = defaults.string(recordingIndicatorKey);
    return stored ? fromRawValue(*stored).value_or(pill) : pill;
}

std::string_view SettingsWindow::RecordingIndicator::rawValue() const {
    return platform::raw_values::nameOf(settingsIndicatorNames, value_);
}

// The entries are matched to the fields of Sources by position, so their order must follow that
// struct. Each lambda asks the platform when it is called, not when the list is made.
SettingsStatus::Sources SettingsWindow::appStatusSources() {
    return {
        [] { return platform::AccessibilityTrust::installed()->isTrusted(); },
        platform::Permissions::system(),
        [] { return LoginItem::main().status() == "enabled"; },
        [](bool enabled, const platform::Logger& logger) { LoginItem::main().setEnabled(enabled, logger); },
        [] { return SystemCapture::isPermitted(*platform::AudioDevices::system()); },
    };
}

// Members are initialised in the order the header declares them: the registrar comes before the
// tracked values that take it, and `account` copies `cloud` before `cloud_` moves it away. The
// runner given to `status` uses `state_` and `lifetime_`, which are set up after it, so it must
// not be called during construction.
SettingsWindow::SettingsWindow(AppState& state, std::shared_ptr<CalendarFeed> calendar,
                               std::shared_ptr<const TamselAPI> cloud, platform::UserDefaults& defaults,
                               SettingsStatus::Sources statusSources)
    : recordingIndicator(registrar, RecordingIndicator::load(defaults)),
      appearance(registrar, Appearance::load(defaults)),
      status(
          std::move(statusSources),
          [this](std::function<void()> step, std::function<void()> then) {
              state_.awaitOffMain(
                  [step = std::move(step)] {
                      step();
                      return true;
                  },
                  [alive = std::weak_ptr<int>(lifetime_), then = std::move(then)](Awaited<bool>& /*done*/) {
                      // The weak pointer is taken when the step is queued and expires with this
                      // model, so a late answer skips `then` rather than reaching a destroyed
                      // status.
                      if (!alive.expired()) {
                          then();
                      }
                  });
          }),
      account(cloud, defaults), state_(state), defaults_(defaults), calendar_(std::move(calendar)),
      cloud_(std::move(cloud)) {}

// A view that has a parent is left for that parent to delete. If it has already been destroyed,
// the QPointer reads null and nothing is deleted twice.
SettingsWindow::~SettingsWindow() {
    // The view belongs to the card while it shows; otherwise only to this model.
    if (view_ && view_->parent() == nullptr) {
        delete view_.data();
    }
}

// With a sheet open, only the tab is handed over: page, statuses and presentation stay untouched.
// Otherwise the tab is selected before the view is attached, so the card does not open on the
// earlier page. A card already showing just changes tab, rereads and takes focus.
void SettingsWindow::show(Tab tab) {
    if (mainWindow == nullptr) {
        return;
    }
    if (mainWindow->hasSheet()) {
        mainWindow->holdSettings(tab);
        return;
    }
    mainWindow->show();
    select(tab);
    refresh();
    if (isPresented.get()) {
        mainWindow->focusSettings();
        return;
    }
    // The flag is set only when the card was really attached; otherwise dismiss would act on a
    // card that is not there.
    if (mainWindow->presentSettings(view())) {
        isPresented.set(true);
        mainWindow->focusSettings();
    }
}

void SettingsWindow::dismiss(bool restoreFocus) {
    if (!isPresented.get()) {
        return;
    }
    state_.endRecording();
    // Cleared before the window is told, so a dismiss that comes in again during the call returns
    // at once.
    isPresented.set(false);
    if (mainWindow != nullptr) {
        mainWindow->dismissSettings(restoreFocus);
    }
}

void SettingsWindow::select(Tab tab) {
    if (tab == page_.get()) {
        return;
    }
    state_.endRecording();
    page_.set(tab);
    // The new page's controls exist once the views have rendered, on the next turn.
    if (view_) {
        // With the view as context, Qt drops the pending call if the view is destroyed first.
        QTimer::singleShot(0, view_.data(), [this] {
            if (mainWindow != nullptr) {
                mainWindow->focusSettings();
            }
        });
    }
}

void SettingsWindow::refresh() {
    status.refresh();
    account.refresh();
    if (calendar_) {
        // The feed yields a fresh snapshot into the stream the state follows; nothing waits for it here.
        state_.awaitOffMain(
            [calendar = calendar_] {
                calendar->start();
                return true;
            },
            [](Awaited<bool>& /*started*/) {});
    }
}

// Choosing the current value returns early, so it neither writes nor calls appliesAppearance. A
// failed write is swallowed in store, so the new look is still applied.
void SettingsWindow::setAppearance(Appearance chosen) {
    if (chosen == appearance.get()) {
        return;
    }
    appearance.set(chosen);
    store(appearanceKey, chosen.rawValue());
    if (appliesAppearance) {
        appliesAppearance(chosen);
    }
}

void SettingsWindow::setRecordingIndicator(RecordingIndicator chosen) {
    if (chosen == recordingIndicator.get()) {
        return;
    }
    recordingIndicator.set(chosen);
    store(recordingIndicatorKey, chosen.rawValue());
}

void SettingsWindow::store(std::string_view key, std::string_view rawValue) {
    try {
        defaults_.set(key, nlohmann::json(std::string(rawValue)));
    } catch (const std::exception& error) {
        // The choice still applies for this run; a click must not end the app.
        SettingsStatus::logger.error("setting not saved: {}", platform::log::pub(error.what()));
    }
}

// The root is made without a parent, so this model owns it until a card takes it in. Should the
// view be destroyed elsewhere, `view_` becomes null and the next call builds a new one.
QWidget* SettingsWindow::view() {
    if (view_) {
        return view_.data();
    }
    // Made before the settings first show, the pages still show what the platform says.
    if (!status.hasRead()) {
        status.refresh();
    }
    auto* root = new SettingsRoot(*this, state_);
    view_ = root;
    return root;
}

void SettingsWindow::openFromMenu() {
    show(Tab::general);
}

} // namespace tamsel::app
