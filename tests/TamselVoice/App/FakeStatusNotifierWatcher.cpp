#include "tests/TamselVoice/App/FakeStatusNotifierWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <mutex>

namespace tamsel::app::testing {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

class WatcherObject : public QDBusVirtualObject {
public:
    QString introspect(const QString& /*path*/) const override {
        return QStringLiteral("<interface name=\"org.kde.StatusNotifierWatcher\">"
                              "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
                              "direction=\"in\"/></method>"
                              "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
                              "direction=\"in\"/></method>"
                              "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
                              "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
                              "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
                              "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
                              "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
                              "<signal name=\"StatusNotifierHostRegistered\"/>"
                              "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> arguments = message.arguments();
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties")) {
            if (message.member() == QStringLiteral("Get") && arguments.size() == 2) {
                connection.send(message.createReply(
                    QVariant::fromValue(QDBusVariant(property(arguments[1].toString())))));
                return true;
            }
            if (message.member() == QStringLiteral("GetAll")) {
                QVariantMap all;
                for (const QString& name :
                     {QStringLiteral("RegisteredStatusNotifierItems"),
                      QStringLiteral("IsStatusNotifierHostRegistered"), QStringLiteral("ProtocolVersion")}) {
                    all.insert(name, property(name));
                }
                connection.send(message.createReply(all));
                return true;
            }
            return false;
        }
        if (message.member() == QStringLiteral("RegisterStatusNotifierItem") && !arguments.isEmpty()) {
            {
                std::lock_guard lock(mutex);
                items.push_back(arguments[0].toString().toStdString());
            }
            connection.send(message.createReply());
            return true;
        }
        if (message.member() == QStringLiteral("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    QVariant property(const QString& name) const {
        if (name == QStringLiteral("IsStatusNotifierHostRegistered")) {
            return true;
        }
        if (name == QStringLiteral("ProtocolVersion")) {
            return 0;
        }
        std::lock_guard lock(mutex);
        QStringList registered;
        for (const std::string& item : items) {
            registered << QString::fromStdString(item);
        }
        return registered;
    }

    mutable std::mutex mutex;
    std::vector<std::string> items;
};

} // namespace

struct FakeStatusNotifierWatcher::Connection {
    QString name;
    std::unique_ptr<QDBusConnection> bus;
    QThread thread;
    WatcherObject* object = nullptr;
};

std::unique_ptr<FakeStatusNotifierWatcher> FakeStatusNotifierWatcher::start(const std::string& address) {
    static std::atomic<int> connections = 0;
    std::unique_ptr<FakeStatusNotifierWatcher> watcher(new FakeStatusNotifierWatcher());
    watcher->connection_ = std::make_unique<Connection>();
    Connection& connection = *watcher->connection_;
    connection.name = QStringLiteral("fake-status-notifier-watcher-%1").arg(++connections);
    connection.bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(address), connection.name));
    if (!connection.bus->isConnected()) {
        return nullptr;
    }
    connection.thread.start();
    connection.object = new WatcherObject();
    connection.object->moveToThread(&connection.thread);
    if (!connection.bus->registerVirtualObject(watcherPath, connection.object) ||
        !connection.bus->registerService(watcherService)) {
        return nullptr;
    }
    return watcher;
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    if (!connection_) {
        return;
    }
    if (connection_->bus) {
        connection_->bus->unregisterObject(watcherPath);
    }
    if (connection_->object) {
        connection_->object->deleteLater();
    }
    connection_->thread.quit();
    connection_->thread.wait();
    connection_->bus.reset();
    QDBusConnection::disconnectFromBus(connection_->name);
}

std::vector<std::string> FakeStatusNotifierWatcher::registeredItems() const {
    std::lock_guard lock(connection_->object->mutex);
    return connection_->object->items;
}

} // namespace tamsel::app::testing
