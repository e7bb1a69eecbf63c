#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "Platform/Foundation/UserDefaults.h"
#include "TamselVoice/State/Observation.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel {
class CalendarFeed;
class TamselAPI;
} // namespace tamsel

namespace tamsel::app {

class AppState;
class MainWindow;

// The settings model behind the settings panel of the main window. Until the panel is built, showing
// settings shows the main window; the stored appearance and indicator choices are read here.
// Main thread only.
class SettingsWindow {
public:
    class Tab {
    public:
        enum class Case { general, account };
        using enum Case;
        constexpr Tab(Case value) : value_(value) {}
        constexpr Case value() const { return value_; }
        friend constexpr bool operator==(Tab, Tab) = default;

    private:
        Case value_;
    };

    // The app's light or dark look; raw values "system", "light", "dark".
    class Appearance {
    public:
        enum class Case { system, light, dark };
        using enum Case;
        constexpr Appearance(Case value) : value_(value) {}
        static std::optional<Appearance> fromRawValue(std::string_view rawValue);
        // "app.appearance": absent or any other text is `system`.
        static Appearance load(const platform::UserDefaults& defaults);
        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;
        friend constexpr bool operator==(Appearance, Appearance) = default;

    private:
        Case value_;
    };

    // Where the recording indicator sits; raw values "pill", "notch".
    class RecordingIndicator {
    public:
        enum class Case { pill, notch };
        using enum Case;
        constexpr RecordingIndicator(Case value) : value_(value) {}
        static std::optional<RecordingIndicator> fromRawValue(std::string_view rawValue);
        // "app.recordingIndicator": absent or any other text is `pill`.
        static RecordingIndicator load(const platform::UserDefaults& defaults);
        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;
        friend constexpr bool operator==(RecordingIndicator, RecordingIndicator) = default;

    private:
        Case value_;
    };

    static constexpr std::string_view appearanceKey = "app.appearance";
    static constexpr std::string_view recordingIndicatorKey = "app.recordingIndicator";

    // Reads both choices from `defaults` (the standard user defaults in the app).
    SettingsWindow(AppState& state, std::shared_ptr<CalendarFeed> calendar,
                   std::shared_ptr<const TamselAPI> cloud,
                   platform::UserDefaults& defaults = platform::UserDefaults::standard());

    ObservationRegistrar registrar;
    Tracked<RecordingIndicator> recordingIndicator;
    Tracked<Appearance> appearance;
    Tracked<bool> isPresented{registrar, false};
    // Set by the launch; the main window outlives nothing it is asked for here.
    MainWindow* mainWindow = nullptr;

    // Shows the main window; the panel itself comes with the settings pages.
    void show(Tab tab);
    // The menu's "Settings…": the general page.
    void openFromMenu();

private:
    AppState& state_;
    std::shared_ptr<CalendarFeed> calendar_;
    std::shared_ptr<const TamselAPI> cloud_;
};

} // namespace tamsel::app
