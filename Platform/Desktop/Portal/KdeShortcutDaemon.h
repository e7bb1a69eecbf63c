#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>
#include <string>

namespace platform {

// KDE's shortcut daemon (kglobalaccel), through which KDE's shortcut portal binds an app's shortcuts under
// a component named after the portal session's token. The portal answers with the keys it asked the daemon
// for, even where the daemon kept them for another component (a second home of the app in the same
// session), so what the daemon holds is what a key press will fire.
class KdeShortcutDaemon {
public:
    explicit KdeShortcutDaemon(QDBusConnection bus) : bus_(std::move(bus)) {}

    // The keys the daemon holds for a component's shortcut in the desktop's words ("Ctrl+Alt+D", several
    // joined by ", "), empty when it holds none; nullopt when no daemon runs or it does not know the
    // shortcut. Never starts a daemon where none runs.
    std::optional<std::string> keys(const QString& component, const QString& shortcut);

private:
    QDBusConnection bus_;
};

} // namespace platform
