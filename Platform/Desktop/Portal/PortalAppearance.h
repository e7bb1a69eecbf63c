#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

class PortalSignalRelay;

// The desktop's light or dark preference, from the settings portal's "org.freedesktop.appearance"
// "color-scheme" (1 prefers dark; 0, 2, no value and no portal read as light), and its contrast
// preference: that namespace's "contrast" (1 is higher) where the portal has it, else a high-contrast
// theme by name (GTK_THEME, GNOME's "gtk-theme", KDE's colour scheme). Use it on the Qt application's
// thread, whose event loop delivers the portal's SettingChanged signals; it may be made, and askAhead()
// called, on another thread before it is handed to that one.
class PortalAppearance {
public:
    // Called with whether the desktop now prefers dark, for every change the portal announces.
    using Listener = std::function<void(bool prefersDark)>;
    // Called with whether the desktop now asks for higher contrast, for every change of what it reads.
    using ContrastListener = std::function<void(bool higherContrast)>;

    explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalAppearance();
    PortalAppearance(const PortalAppearance&) = delete;
    PortalAppearance& operator=(const PortalAppearance&) = delete;

    // Sends every read the two questions below make without waiting for the answers, so that a launch
    // can ask while it builds its windows, and subscribes to the portal's changes, which waits for the
    // bus's thread. The next question takes the answer that came meanwhile, waiting only for what is
    // left of the second since it was sent; later ones ask again.
    void askAhead();
    // Asks the portal now (at most a second's wait).
    bool prefersDark() const;
    // Asks the portal now (at most a second's wait for each setting read).
    bool prefersHigherContrast() const;
    // Follow the portal's changes until this object goes or another listener replaces theirs.
    void watch(Listener listener);
    void watchContrast(ContrastListener listener);

    // The portal's colour-scheme value as the preference it states.
    static bool isDarkScheme(unsigned value) { return value == 1; }
    // "HighContrast", "HighContrastInverse", "Adwaita-high-contrast", "BreezeHighContrast": the name
    // says high contrast, whatever its case and separators.
    static bool isHighContrastThemeName(std::string_view name);

private:
    struct AskedSetting {
        QString settingNamespace;
        QString key;
        QDBusPendingCall call;
    };

    // The setting's value, from the read askAhead() sent when there is one, else read now.
    std::optional<QVariant> setting(const QString& settingNamespace, const QString& key) const;
    bool higherContrastSetting() const;
    void relaySignals();

    QDBusConnection bus_;
    std::unique_ptr<PortalSignalRelay> relay_;
    Listener listener_;
    ContrastListener contrastListener_;
    mutable std::vector<AskedSetting> asked_;
};

} // namespace platform
