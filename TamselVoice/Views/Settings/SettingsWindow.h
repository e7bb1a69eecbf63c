#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <QPointer>
#include <QWidget>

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

// The settings model behind the settings panel of the main window: it presents its view as a card over
// the main window and takes it away again. Until the panel is built its view is a stand-in of a few
// focusable controls and a close button; the stored appearance and indicator choices are read here.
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
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    ObservationRegistrar registrar;
    Tracked<RecordingIndicator> recordingIndicator;
    Tracked<Appearance> appearance;
    Tracked<bool> isPresented{registrar, false};
    // Set by the launch; the main window outlives nothing it is asked for here.
    MainWindow* mainWindow = nullptr;

    AppState& state() const { return state_; }
    // The tab the card shows.
    Tab page() const { return page_; }

    // Shows the card on `tab` over the main window, brought forward; while the main window has a sheet,
    // the card opens once the sheet ends.
    void show(Tab tab);
    // The menu's "Settings…": the general page.
    void openFromMenu();
    // Takes the card away, ending a shortcut recording; with `restoreFocus` the earlier focus comes back.
    void dismiss(bool restoreFocus);
    // Reads the statuses the card shows again.
    void refresh();
    // The card's view, built on first use and kept for every later presentation.
    QWidget* view();

private:
    AppState& state_;
    QPointer<QWidget> view_;
    Tab page_ = Tab::general;
    std::shared_ptr<CalendarFeed> calendar_;
    std::shared_ptr<const TamselAPI> cloud_;
};

} // namespace tamsel::app
