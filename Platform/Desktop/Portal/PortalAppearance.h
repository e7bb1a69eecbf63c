#pragma once

#include <QDBusConnection>

#include <functional>
#include <memory>

namespace platform {

class PortalSignalRelay;

// The desktop's light or dark preference, from the settings portal's "org.freedesktop.appearance"
// "color-scheme" (1 prefers dark; 0, 2, no value and no portal read as light). Use it on the Qt
// application's thread, whose event loop delivers the portal's SettingChanged signals.
class PortalAppearance {
public:
    // Called with whether the desktop now prefers dark, for every change the portal announces.
    using Listener = std::function<void(bool prefersDark)>;

    explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalAppearance();
    PortalAppearance(const PortalAppearance&) = delete;
    PortalAppearance& operator=(const PortalAppearance&) = delete;

    // Asks the portal now (at most a second's wait).
    bool prefersDark() const;
    // Follows the portal's changes until this object goes or another listener replaces it.
    void watch(Listener listener);

    // The portal's colour-scheme value as the preference it states.
    static bool isDarkScheme(unsigned value) { return value == 1; }

private:
    QDBusConnection bus_;
    std::unique_ptr<PortalSignalRelay> relay_;
    Listener listener_;
};

} // namespace platform
