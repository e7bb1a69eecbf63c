/*
 * Turns NetworkManager's state into path updates for the handler of a watch. With the bus
 * connected, starting a watch subscribes to state changes and then sends a read of the current
 * state that does not block. The outcome of that read, good or bad, is the first update and opens
 * the way for later signals. Destroying the watch ends both.
 */
#include "Platform/Desktop/NetworkManagerPathMonitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <utility>

namespace platform {
namespace {

const QString networkManagerService = QStringLiteral("org.freedesktop.NetworkManager");
const QString networkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString networkManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString stateChangedSignal = QStringLiteral("StateChanged");
const char* const stateChangedSlot = SLOT(stateChanged(uint));
constexpr unsigned connectedLocal = 50;
// A bus that does not answer leaves the path unusable rather than the watch waiting for ever.
constexpr int stateReadTimeoutMilliseconds = 2000;

} // namespace

NetworkManagerPathMonitor::NetworkManagerPathMonitor(QDBusConnection bus) : bus_(std::move(bus)) {}

std::unique_ptr<PathMonitor::Watch> NetworkManagerPathMonitor::start(UpdateHandler update) {
    // The handler runs here before start returns, and the watch handed back stays silent, since
    // nothing keeps the handler.
    if (!bus_.isConnected()) {
        update(PathStatus::unsatisfied);
        return std::make_unique<Watch>();
    }
    return std::make_unique<NetworkManagerWatch>(bus_, std::move(update));
}

PathStatus NetworkManagerPathMonitor::status(unsigned state) {
    return state >= connectedLocal ? PathStatus::satisfied : PathStatus::unsatisfied;
}

NetworkManagerWatch::NetworkManagerWatch(QDBusConnection bus, PathMonitor::UpdateHandler update)
    : bus_(std::move(bus)), update_(std::move(update)) {
    // Subscribed before the read is sent, so that a change right after the manager's answer is not
    // lost between the two.
    bus_.connect(networkManagerService, networkManagerPath, networkManagerInterface, stateChangedSignal, this,
                 stateChangedSlot);
    QDBusMessage read = QDBusMessage::createMethodCall(networkManagerService, networkManagerPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    read.setArguments({networkManagerInterface, QStringLiteral("State")});
    // The call watcher is a child of this object, so destroying the watch before the reply comes
    // also drops the callback that captures `this`.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(read, stateReadTimeoutMilliseconds), this);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, this,
                     [this](QDBusPendingCallWatcher* call) {
                         // An error or a timeout becomes an empty QVariant, which stateRead
                         // reports as unsatisfied.
                         const QDBusPendingReply<QDBusVariant> reply = *call;
                         call->deleteLater();
                         stateRead(reply.isValid() ? reply.value().variant() : QVariant());
                     });
}

NetworkManagerWatch::~NetworkManagerWatch() {
    bus_.disconnect(networkManagerService, networkManagerPath, networkManagerInterface, stateChangedSignal,
                    this, stateChangedSlot);
}

void NetworkManagerWatch::stateChanged(uint state) {
    if (!first_) {
        update_(NetworkManagerPathMonitor::status(state));
    }
}

void NetworkManagerWatch::stateRead(const QVariant& state) {
    // Cleared after a failed read too, so a manager that starts later is still followed through
    // its signals.
    first_ = false;
    update_(state.metaType().id() == QMetaType::UInt ? NetworkManagerPathMonitor::status(state.toUInt())
                                                     : PathStatus::unsatisfied);
}

} // namespace platform
