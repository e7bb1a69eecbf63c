#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QThread>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Notifications/UserNotificationCenter.h"

namespace platform {

class PortalSignalRelay;

// The desktop's notification server (org.freedesktop.Notifications on the session bus). A server that
// answers GetCapabilities counts as authorized, one that does not as denied: there is nothing to ask the
// user. Each request identifier stands for the id the server returned for it, passed back as replaces_id
// so that a newer request replaces the older notification, and closed by removeDelivered. The category's
// actions become the server's actions, after the "default" action of a click on the notification, when
// the server lists "actions". Under "body-markup" the body is escaped, so it shows as typed. Every
// notification names the app's icon and desktop entry (both the desktop application id); one that offers
// actions asks for normal urgency and, where the server has "persistence", stays resident. Responses
// (ActionInvoked) reach the handler on a thread of the center's own.
class FreedesktopNotificationCenter final : public UserNotificationCenter {
public:
    explicit FreedesktopNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus());
    ~FreedesktopNotificationCenter() override;
    FreedesktopNotificationCenter(const FreedesktopNotificationCenter&) = delete;
    FreedesktopNotificationCenter& operator=(const FreedesktopNotificationCenter&) = delete;

    NotificationAuthorization authorizationStatus() override;
    bool requestAuthorization() override;
    void setCategories(std::vector<NotificationCategory> categories) override;
    void add(const NotificationRequest& request) override;
    void removeDelivered(const std::vector<std::string>& identifiers) override;
    void removePending(const std::vector<std::string>& identifiers) override;
    void setResponseHandler(ResponseHandler handler) override;

    // `&`, `<` and `>` as entities, for a server that reads the body as markup.
    static QString escapedMarkup(const QString& text);

private:
    // The server's capabilities; none when it does not answer.
    std::optional<QStringList> capabilities();
    void signalArrived(const QDBusMessage& message);

    QDBusConnection bus_;
    const QString applicationId_;
    QThread relayThread_;
    PortalSignalRelay* relay_ = nullptr;

    std::mutex mutex_;
    std::vector<NotificationCategory> categories_;
    // The server's id of each request shown.
    std::map<std::string, quint32> shown_;
    ResponseHandler handler_;
};

} // namespace platform
