#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <QPointer>
#include <QWidget>

#include "Platform/Foundation/UserDefaults.h"
#include "TamselVoice/State/Observation.h"
#include "TamselVoice/State/Settings/AccountStatus.h"
#include "TamselVoice/State/Settings/SettingsStatus.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel {
class CalendarFeed;
class TamselAPI;
} // namespace tamsel

namespace tamsel::app {

class AppState;

// The settings model behind the settings panel of the main window: it presents its view as a card over
// the main window on one of two pages and takes it away again, keeps the appearance and indicator
// choices in the user defaults, and owns the permission and cloud-switch statuses the pages show.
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

    // The window the card shows over, as the settings drive it: the main window in the app.
    class Presenter {
    public:
        virtual ~Presenter() = default;

        // Brings the window forward.
        virtual void show() = 0;
        // A window-modal dialog of the window shows.
        virtual bool hasSheet() const = 0;
        // Keeps `tab` to open once the sheet ends.
        virtual void holdSettings(Tab tab) = 0;
        // Lays the card holding `view` over the window's content; false when nothing was attached.
        virtual bool presentSettings(QWidget* view) = 0;
        // Takes the card away; with `restoreFocus` the focus goes back where it was before.
        virtual void dismissSettings(bool restoreFocus) = 0;
        // Puts focus onto the card unless one of its controls has it.
        virtual void focusSettings() = 0;
    };

    static constexpr std::string_view appearanceKey = "app.appearance";
    static constexpr std::string_view recordingIndicatorKey = "app.recordingIndicator";

    // Reads both choices and the cloud switches from `defaults` (the standard user defaults in the app);
    // the statuses read the platform through `statusSources`.
    SettingsWindow(AppState& state, std::shared_ptr<CalendarFeed> calendar,
                   std::shared_ptr<const TamselAPI> cloud,
                   platform::UserDefaults& defaults = platform::UserDefaults::standard(),
                   SettingsStatus::Sources statusSources = appStatusSources());
    // The running app's: its accessibility trust, the system's permissions, its login item.
    static SettingsStatus::Sources appStatusSources();
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    ObservationRegistrar registrar;
    Tracked<RecordingIndicator> recordingIndicator;
    Tracked<Appearance> appearance;
    Tracked<bool> isPresented{registrar, false};
    // Set by the launch; the main window outlives nothing it is asked for here.
    Presenter* mainWindow = nullptr;
    SettingsStatus status;
    AccountStatus account;
    // Puts a chosen appearance on the app's windows; set by the app entry.
    std::function<void(Appearance)> appliesAppearance;

    AppState& state() const { return state_; }
    // The tab the card shows, observed.
    Tab page() const { return page_.get(); }
    const std::shared_ptr<CalendarFeed>& calendar() const { return calendar_; }

    // Shows the card on `tab` over the main window, brought forward; while the main window has a sheet,
    // the card opens once the sheet ends.
    void show(Tab tab);
    // The menu's "Settings…": the general page.
    void openFromMenu();
    // Takes the card away, ending a shortcut recording; with `restoreFocus` the earlier focus comes back.
    void dismiss(bool restoreFocus);
    // Switches the page, ending a shortcut recording; the page already shown stays as it is.
    void select(Tab tab);
    // Reads the statuses the card shows again and has the calendar feed read its access anew.
    void refresh();
    // Change, store and apply a choice; the choice already made writes nothing.
    void setAppearance(Appearance appearance);
    void setRecordingIndicator(RecordingIndicator indicator);
    // The card's view, built on first use and kept for every later presentation.
    QWidget* view();

private:
    void store(std::string_view key, std::string_view rawValue);

    AppState& state_;
    platform::UserDefaults& defaults_;
    QPointer<QWidget> view_;
    Tracked<Tab> page_{registrar, Tab::general};
    std::shared_ptr<CalendarFeed> calendar_;
    std::shared_ptr<const TamselAPI> cloud_;
    // Expires with this model, so a prompt answered later finds it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
