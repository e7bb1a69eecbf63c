#pragma once

#include <QDBusConnection>
#include <QThread>

#include <memory>
#include <optional>
#include <string>

namespace tamsel::app::testing {

class FakeSettingsObject;

// The settings portal of xdg-desktop-portal on a private bus, on a thread of its own: Read of
// "org.freedesktop.appearance" "color-scheme" answers the scheme set here (wrapped twice, as the portal
// does), "contrast" and GNOME's "gtk-theme" answer what is set here and are unknown until set, and each
// setter announces the change with SettingChanged.
class FakeSettingsPortal {
public:
    // Null when the fake cannot take the portal's name on the bus.
    static std::unique_ptr<FakeSettingsPortal> start(const std::string& address, unsigned scheme);
    ~FakeSettingsPortal();

    void setScheme(unsigned scheme);
    void setContrast(unsigned contrast);
    void setGtkTheme(const std::string& theme);
    // How many reads the fake has answered.
    int reads() const;

private:
    FakeSettingsPortal() = default;

    std::unique_ptr<QDBusConnection> connection_;
    QString connectionName_;
    QThread thread_;
    FakeSettingsObject* object_ = nullptr;
};

} // namespace tamsel::app::testing
