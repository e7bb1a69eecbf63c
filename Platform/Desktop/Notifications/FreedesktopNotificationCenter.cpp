/*
 * Shows notifications through blocking D-Bus calls on the caller's thread and receives the
 * server's signals on a separate relay thread. The two sides meet in the map from request
 * identifier to server id: posting fills it, withdrawing and the server's close signal empty it,
 * and an action signal is traced back through it to the request it answers. One mutex guards that
 * map, the categories and the handler, and it is released around bus calls and the handler.
 * Categories have to be set before a request that names them is posted.
 */
#include "Platform/Desktop/Notifications/FreedesktopNotificationCenter.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QVariantMap>

#include <algorithm>
#include <utility>

#include "Platform/Desktop/Portal/PortalSignalRelay.h"
#include "Platform/Desktop/Shared/DBusReplyShape.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"

namespace platform {
namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsAppName = QStringLiteral("Tamsel Voice");
// A server that does not answer this soon is taken as absent; posting happens off the main thread.
constexpr int notificationsCallTimeoutMilliseconds = 3000;

QDBusMessage notificationsCall(const QString& member) {
    return QDBusMessage::createMethodCall(notificationsService, notificationsPath, notificationsInterface,
                                          member);
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus)
    : bus_(std::move(bus)), applicationId_(QString::fromUtf8(desktopApplicationId())) {
    // The relay has no parent, because an object with a parent cannot be moved to another thread;
    // the destructor deletes it. Its thread runs before the signals are connected.
    relay_ = new PortalSignalRelay([this](const QDBusMessage& message) { signalArrived(message); });
    relay_->moveToThread(&relayThread_);
    relayThread_.start();
    for (const QString& name : {QStringLiteral("ActionInvoked"), QStringLiteral("NotificationClosed")}) {
        bus_.connect(QString(), notificationsPath, notificationsInterface, name, relay_,
                     SLOT(deliver(QDBusMessage)));
    }
}

// The order matters: disconnecting stops new signals, quit and wait let a delivery in progress
// finish, and only then can the relay be deleted from this thread. Since wait lasts until a
// running response handler returns, the center must not be destroyed from inside that handler.
FreedesktopNotificationCenter::~FreedesktopNotificationCenter() {
    for (const QString& name : {QStringLiteral("ActionInvoked"), QStringLiteral("NotificationClosed")}) {
        bus_.disconnect(QString(), notificationsPath, notificationsInterface, name, relay_,
                        SLOT(deliver(QDBusMessage)));
    }
    relayThread_.quit();
    relayThread_.wait();
    delete relay_;
}

std::optional<QStringList> FreedesktopNotificationCenter::capabilities() {
    if (!bus_.isConnected()) {
        return std::nullopt;
    }
    const QDBusMessage reply = bus_.call(notificationsCall(QStringLiteral("GetCapabilities")), QDBus::Block,
                                         notificationsCallTimeoutMilliseconds);
    // The shape is checked before first() is called below, which needs a list with at least one
    // argument.
    if (reply.type() != QDBusMessage::ReplyMessage ||
        !DBusReplyShape::starts(reply, "as", "The notification server's capabilities")) {
        return std::nullopt;
    }
    return reply.arguments().first().toStringList();
}

// Nothing is cached: the server is asked on every call, which can block until the timeout, and one
// that starts later counts as authorized from the next call on.
NotificationAuthorization FreedesktopNotificationCenter::authorizationStatus() {
    return capabilities() ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
}

bool FreedesktopNotificationCenter::requestAuthorization() {
    return authorizationStatus().allowsPosting();
}

void FreedesktopNotificationCenter::setCategories(std::vector<NotificationCategory> categories) {
    // Replaces the whole set. Notifications already shown keep the actions they were posted with.
    std::lock_guard lock(mutex_);
    categories_ = std::move(categories);
}

// Works in a single pass over the input, so the ampersand of an entity just written is not escaped
// again: `1 < 2 & 3` becomes `1 &lt; 2 &amp; 3`.
QString FreedesktopNotificationCenter::escapedMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        if (character == QLatin1Char('&')) {
            escaped += QStringLiteral("&amp;");
        } else if (character == QLatin1Char('<')) {
            escaped += QStringLiteral("&lt;");
        } else if (character == QLatin1Char('>')) {
            escaped += QStringLiteral("&gt;");
        } else {
            escaped += character;
        }
    }
    return escaped;
}

void FreedesktopNotificationCenter::add(const NotificationRequest& request) {
    // Asked before the mutex is taken, so a slow server does not hold up signalArrived. With the
    // Notify call below, one post can block for two timeouts, 6 seconds in all.
    const std::optional<QStringList> serverCapabilities = capabilities();
    if (!serverCapabilities) {
        throw Error("The notification server does not answer.");
    }
    QStringList actions;
    quint32 replacing = 0;
    bool asksForAnswer = false;
    {
        std::lock_guard lock(mutex_);
        if (serverCapabilities->contains(QStringLiteral("actions"))) {
            const auto category =
                std::find_if(categories_.begin(), categories_.end(), [&](const NotificationCategory& entry) {
                    return entry.identifier == request.categoryIdentifier;
                });
            // The list is flat, identifier and title in turn: a category with one action gives
            // four entries, the default pair first. A category without actions still gets the
            // default pair but does not count as asking for an answer. An unknown category leaves
            // the list empty, so not even a click is offered.
            if (category != categories_.end()) {
                asksForAnswer = !category->actions.empty();
                actions << QString::fromUtf8(defaultActionIdentifier.data(),
                                             static_cast<qsizetype>(defaultActionIdentifier.size()))
                        << QString();
                for (const NotificationAction& action : category->actions) {
                    actions << QString::fromStdString(action.identifier)
                            << QString::fromStdString(action.title);
                }
            }
        }
        // Zero asks the server for a new notification. If this identifier is still shown as id 7,
        // 7 is sent and that notification is replaced.
        if (const auto found = shown_.find(request.identifier); found != shown_.end()) {
            replacing = found->second;
        }
    }
    QString body = QString::fromStdString(request.body);
    if (serverCapabilities->contains(QStringLiteral("body-markup"))) {
        body = escapedMarkup(body);
    }
    // The desktop entry lets the server find the app's own settings and icon.
    QVariantMap hints{{QStringLiteral("desktop-entry"), applicationId_}};
    if (asksForAnswer) {
        // An offer waits for the user's answer: normal urgency, and kept after an action where the server
        // can keep notifications.
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
        if (serverCapabilities->contains(QStringLiteral("persistence"))) {
            hints.insert(QStringLiteral("resident"), true);
        }
    }
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    // The order and types must match the server's Notify signature, hence the explicit unsigned
    // id. The final -1 leaves the expiry time to the server.
    call << notificationsAppName << QVariant::fromValue(replacing) << applicationId_
         << QString::fromStdString(request.title) << body << actions << hints << -1;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, notificationsCallTimeoutMilliseconds);
    // Throwing here leaves the map as it was, so an older notification under this identifier can
    // still be replaced or removed.
    if (reply.type() != QDBusMessage::ReplyMessage ||
        !DBusReplyShape::starts(reply, "u", "The notification server's answer to a notification")) {
        throw Error("The notification was refused: " + reply.errorMessage().toStdString());
    }
    const quint32 id = reply.arguments().first().toUInt();
    std::lock_guard lock(mutex_);
    // Overwrites the id of a replaced notification, so an identifier stands for one server id at a
    // time.
    shown_[request.identifier] = id;
}

void FreedesktopNotificationCenter::removeDelivered(const std::vector<std::string>& identifiers) {
    std::vector<quint32> closing;
    {
        // The entries go before the close calls are made, so the NotificationClosed signals that
        // follow find no match and are ignored. An unknown or repeated identifier is skipped. The
        // calls then run one after another without the mutex, each waiting up to the timeout.
        std::lock_guard lock(mutex_);
        for (const std::string& identifier : identifiers) {
            if (const auto found = shown_.find(identifier); found != shown_.end()) {
                closing.push_back(found->second);
                shown_.erase(found);
            }
        }
    }
    for (const quint32 id : closing) {
        QDBusMessage call = notificationsCall(QStringLiteral("CloseNotification"));
        call << QVariant::fromValue(id);
        // A notification the server has closed already is no failure.
        bus_.call(call, QDBus::Block, notificationsCallTimeoutMilliseconds);
    }
}

void FreedesktopNotificationCenter::removePending(const std::vector<std::string>& /*identifiers*/) {
    // Every request is shown at once: nothing waits to be withdrawn.
}

void FreedesktopNotificationCenter::setResponseHandler(ResponseHandler handler) {
    // A response whose handler signalArrived has already copied may still reach the old handler
    // after this returns.
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void FreedesktopNotificationCenter::signalArrived(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // Both signals begin with the notification's id, so this check serves either; the action's
    // second argument is checked further down.
    if (!DBusReplyShape::starts(message, "u", "The notification server's signal")) {
        return;
    }
    const quint32 id = arguments.first().toUInt();
    std::unique_lock lock(mutex_);
    // The map is keyed by request identifier, so finding a server id means searching the values.
    const auto found =
        std::find_if(shown_.begin(), shown_.end(), [id](const auto& entry) { return entry.second == id; });
    if (found == shown_.end()) {
        // Another program's notification, or one already withdrawn.
        return;
    }
    if (message.member() == QStringLiteral("NotificationClosed")) {
        // Once forgotten, the same identifier posts a new notification next time instead of naming
        // an id the server has closed.
        shown_.erase(found);
        return;
    }
    if (message.member() != QStringLiteral("ActionInvoked") ||
        !DBusReplyShape::starts(message, "us", "The notification server's action")) {
        return;
    }
    // The identifier and the handler are copied while the mutex is held, as `found` may become
    // invalid after the unlock. The handler runs unlocked so that it can call add or
    // removeDelivered, which take the same non-recursive mutex. The entry stays in the map, since
    // an action alone does not mean the notification has closed.
    const NotificationResponse response{found->first, arguments.at(1).toString().toStdString()};
    const ResponseHandler handler = handler_;
    lock.unlock();
    if (handler) {
        handler(response);
    }
}

} // namespace platform
