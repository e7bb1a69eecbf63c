/*
 * Turns logind's D-Bus signals into the notification center's wake and session-active posts.
 * Starting it subscribes to the sleep signal, finds this process's session, reads whether that is
 * active and then subscribes to its property changes. Later signals arrive in the two slots, which
 * compare against the remembered active state so that only a turn from inactive to active is
 * posted. The destructor undoes the same subscriptions.
 */
#include "Platform/Desktop/LogindSessionWatcher.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <optional>
#include <unistd.h>

namespace platform {
namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeProperty = QStringLiteral("Active");
// Qt looks these slots up by their text at run time, so a renamed slot or a changed parameter type
// still compiles but no longer connects. Connecting and disconnecting share the constants to stay
// in step.
const char* const sleepSlot = SLOT(prepareForSleep(bool));
const char* const propertiesSlot = SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList));
// Start-up asks logind twice; a bus that does not answer must not hold the application up.
constexpr int logindCallTimeoutMilliseconds = 1000;

std::optional<QDBusMessage> callLogind(QDBusConnection& bus, const QString& path, const QString& interface,
                                       const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, path, interface, method);
    call.setArguments(arguments);
    QDBusMessage reply = bus.call(call, QDBus::Block, logindCallTimeoutMilliseconds);
    // A timeout or a D-Bus error comes back as a message of another type. Empty replies are
    // refused too, so callers can take the first argument unchecked.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply;
}

QString sessionOfThisProcess(QDBusConnection& bus) {
    // GetSessionByPID takes an unsigned 32-bit number, and QtDBus picks the wire type from the
    // QVariant's, so the signed pid is cast first.
    const auto reply = callLogind(bus, managerPath, managerInterface, QStringLiteral("GetSessionByPID"),
                                  {QVariant::fromValue(static_cast<quint32>(::getpid()))});
    return reply ? reply->arguments().first().value<QDBusObjectPath>().path() : QString();
}

std::optional<bool> readActive(QDBusConnection& bus, const QString& sessionPath) {
    const auto reply = callLogind(bus, sessionPath, propertiesInterface, QStringLiteral("Get"),
                                  {sessionInterface, activeProperty});
    if (!reply) {
        return std::nullopt;
    }
    const QVariant value = reply->arguments().first().value<QDBusVariant>().variant();
    // A missing or differently typed value would turn into false through toBool; it is reported as
    // unreadable instead.
    if (value.metaType().id() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

} // namespace

LogindSessionWatcher::LogindSessionWatcher(QDBusConnection bus, NotificationCenter& center)
    : bus_(std::move(bus)), center_(center) {}

std::unique_ptr<LogindSessionWatcher> LogindSessionWatcher::start(QDBusConnection bus,
                                                                  NotificationCenter& center) {
    if (!bus.isConnected()) {
        return nullptr;
    }
    std::unique_ptr<LogindSessionWatcher> watcher(new LogindSessionWatcher(bus, center));
    watcher->bus_.connect(logindService, managerPath, managerInterface, QStringLiteral("PrepareForSleep"),
                          watcher.get(), sleepSlot);
    watcher->sessionPath_ = sessionOfThisProcess(watcher->bus_);
    if (!watcher->sessionPath_.isEmpty()) {
        // An unreadable state counts as inactive, so the next report of an active session is
        // posted as a change.
        watcher->active_ = readActive(watcher->bus_, watcher->sessionPath_).value_or(false);
        watcher->bus_.connect(logindService, watcher->sessionPath_, propertiesInterface,
                              QStringLiteral("PropertiesChanged"), watcher.get(), propertiesSlot);
    }
    // Without a session the watcher is still returned, and it goes on reporting wakes.
    return watcher;
}

LogindSessionWatcher::~LogindSessionWatcher() {
    bus_.disconnect(logindService, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                    sleepSlot);
    // An empty path means start() never made the second subscription.
    if (!sessionPath_.isEmpty()) {
        bus_.disconnect(logindService, sessionPath_, propertiesInterface, QStringLiteral("PropertiesChanged"),
                        this, propertiesSlot);
    }
}

void LogindSessionWatcher::prepareForSleep(bool starting) {
    // The same signal announces the sleep (true) and the wake after it (false).
    if (!starting) {
        center_.post(workspaceDidWakeNotification);
    }
}

void LogindSessionWatcher::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                    const QStringList& invalidated) {
    // PropertiesChanged is shared by all interfaces of the object and names the one concerned in
    // its first argument.
    if (interface != sessionInterface) {
        return;
    }
    if (changed.contains(activeProperty)) {
        takeActive(changed.value(activeProperty).toBool());
    } else if (invalidated.contains(activeProperty)) {
        // An invalidated property comes by name only, so its value is fetched with a blocking
        // call. If that fails, the remembered state stays.
        if (const auto active = readActive(bus_, sessionPath_)) {
            takeActive(*active);
        }
    }
}

// Posts on the rising edge only: starting from inactive, the reports true, true, false, true post
// twice, at the first and the last.
void LogindSessionWatcher::takeActive(bool active) {
    const bool turnedActive = active && !active_;
    active_ = active;
    if (turnedActive) {
        center_.post(workspaceSessionDidBecomeActiveNotification);
    }
}

} // namespace platform
