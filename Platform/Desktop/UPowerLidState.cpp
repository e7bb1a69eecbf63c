#include "Platform/Desktop/UPowerLidState.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QThread>

#include <optional>

#include "Platform/Desktop/UPowerLidWatcher.h"

namespace platform {
namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString path = QStringLiteral("/org/freedesktop/UPower");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString changedSignal = QStringLiteral("PropertiesChanged");
const char* const changedSlot = SLOT(propertiesChanged(QString, QVariantMap, QStringList));
// A lid query happens while choosing a microphone; a bus that does not answer must not hold it up.
constexpr int callTimeoutMilliseconds = 1000;

std::optional<bool> readFlag(QDBusConnection& bus, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, properties, QStringLiteral("Get"));
    call << service << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.metaType().id() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

class Subscription final : public DeviceSubscription {
public:
    explicit Subscription(UPowerLidWatcher* watcher) : watcher_(watcher) {}
    ~Subscription() override {
        QDBusConnection::systemBus().disconnect(service, path, properties, changedSignal, watcher_,
                                                changedSlot);
        watcher_->close();
        watcher_->deleteLater();
    }

private:
    UPowerLidWatcher* watcher_;
};

} // namespace

bool UPowerLidState::lidClosed() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return false;
    }
    if (!readFlag(bus, QStringLiteral("LidIsPresent")).value_or(false)) {
        return false;
    }
    return readFlag(bus, QStringLiteral("LidIsClosed")).value_or(false);
}

std::unique_ptr<DeviceSubscription> UPowerLidState::watch(Listener listener) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return nullptr;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return nullptr;
    }
    auto* watcher = new UPowerLidWatcher(std::move(listener));
    watcher->moveToThread(application->thread());
    if (!bus.connect(service, path, properties, changedSignal, watcher, changedSlot)) {
        watcher->close();
        watcher->deleteLater();
        return nullptr;
    }
    return std::make_unique<Subscription>(watcher);
}

} // namespace platform
