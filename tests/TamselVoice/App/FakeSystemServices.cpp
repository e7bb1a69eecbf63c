#include "tests/TamselVoice/App/FakeSystemServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <atomic>

namespace tamsel::app::testing {

namespace {

const QString networkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString networkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");

// NetworkManager's State property, read through org.freedesktop.DBus.Properties.
class NetworkManagerObject final : public QDBusVirtualObject {
public:
    std::atomic<unsigned> state = 20;
    std::atomic<int> stateReads = 0;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties") &&
            message.member() == QStringLiteral("Get") && message.arguments().value(0) == networkManager &&
            message.arguments().value(1) == QStringLiteral("State")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(state.load()))));
            ++stateReads;
            return true;
        }
        return false;
    }
};

} // namespace

struct FakeSystemServices::Connection {
    QString name;
    std::unique_ptr<QDBusConnection> bus;
    QThread thread;
    NetworkManagerObject* manager = nullptr;

    bool send(const QString& path, const QString& interface, const QString& member,
              const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
        signal.setArguments(arguments);
        return bus->send(signal);
    }
};

std::unique_ptr<FakeSystemServices> FakeSystemServices::start(const std::string& address,
                                                              unsigned networkState) {
    static std::atomic<int> connections = 0;
    std::unique_ptr<FakeSystemServices> services(new FakeSystemServices());
    services->connection_ = std::make_unique<Connection>();
    Connection& connection = *services->connection_;
    connection.name = QStringLiteral("fake-system-services-%1").arg(++connections);
    connection.bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(address), connection.name));
    if (!connection.bus->isConnected()) {
        return nullptr;
    }
    connection.thread.start();
    connection.manager = new NetworkManagerObject();
    connection.manager->state = networkState;
    connection.manager->moveToThread(&connection.thread);
    if (!connection.bus->registerVirtualObject(networkManagerPath, connection.manager) ||
        !connection.bus->registerService(networkManager) || !connection.bus->registerService(login1)) {
        return nullptr;
    }
    return services;
}

FakeSystemServices::~FakeSystemServices() {
    if (!connection_) {
        return;
    }
    if (connection_->bus) {
        connection_->bus->unregisterObject(networkManagerPath);
    }
    if (connection_->manager) {
        connection_->manager->deleteLater();
    }
    connection_->thread.quit();
    connection_->thread.wait();
    connection_->bus.reset();
    QDBusConnection::disconnectFromBus(connection_->name);
}

int FakeSystemServices::stateReads() const {
    return connection_->manager->stateReads;
}

bool FakeSystemServices::changeNetworkState(unsigned state) {
    connection_->manager->state = state;
    return connection_->send(networkManagerPath, networkManager, QStringLiteral("StateChanged"), {state});
}

bool FakeSystemServices::prepareForSleep(bool starting) {
    return connection_->send(login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
                             QStringLiteral("PrepareForSleep"), {starting});
}

void FakeSystemServices::stopNetworkManager() {
    connection_->bus->unregisterService(networkManager);
}

bool FakeSystemServices::startNetworkManager() {
    return connection_->bus->registerService(networkManager);
}

} // namespace tamsel::app::testing
