#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

#include "Platform/Foundation/NotificationCenter.h"

namespace platform {

// The desktop session as logind tells it on the system bus: when the computer has woken (the
// manager's PrepareForSleep(false)) and when the process's own session turns Active (fast user
// switching back to this user), the matching workspace notification is posted. Signals arrive on the
// thread the watcher lives on, through the Qt application's event loop.
class LogindSessionWatcher : public QObject {
    Q_OBJECT

public:
    // Null when the bus cannot be reached. Without logind, or outside any session, only what can be
    // watched is watched.
    static std::unique_ptr<LogindSessionWatcher>
    start(QDBusConnection bus = QDBusConnection::systemBus(),
          NotificationCenter& center = NotificationCenter::workspace());
    ~LogindSessionWatcher() override;

public Q_SLOTS:
    void prepareForSleep(bool starting);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);

private:
    LogindSessionWatcher(QDBusConnection bus, NotificationCenter& center);
    void takeActive(bool active);

    QDBusConnection bus_;
    NotificationCenter& center_;
    QString sessionPath_;
    bool active_ = false;
};

} // namespace platform
