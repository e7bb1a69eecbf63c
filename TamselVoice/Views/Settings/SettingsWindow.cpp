#include "TamselVoice/Views/Settings/SettingsWindow.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"
#include "TamselVoice/Views/Main/MainWindow.h"

namespace tamsel::app {

namespace {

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

SettingsWindow::SettingsWindow(AppState& state, std::shared_ptr<CalendarFeed> calendar,
                               std::shared_ptr<const TamselAPI> cloud, platform::UserDefaults& defaults)
    : recordingIndicator(registrar, RecordingIndicator::load(defaults)),
      appearance(registrar, Appearance::load(defaults)), state_(state), calendar_(std::move(calendar)),
      cloud_(std::move(cloud)) {}

void SettingsWindow::show(Tab /*tab*/) {
    if (mainWindow) {
        mainWindow->show();
    }
}

void SettingsWindow::openFromMenu() {
    show(Tab::general);
}

} // namespace tamsel::app
