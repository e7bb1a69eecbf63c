/*
 * Plays two system services over one D-Bus connection: a virtual object answers property reads on
 * a worker thread, while the test's thread sends signals over the same connection. The network
 * state is shared between the two threads and is therefore atomic. Starting registers the object
 * before claiming the service names, so a client that sees the NetworkManager name finds its
 * object already there. The destructor takes the object off the bus, ends the thread that runs it,
 * and lets go of the connection last.
 */
#include "tests/TamselVoice/App/FakeSystemServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <atomic>

namespace tamsel::app::testing {

namespace {

// One string serves as both bus name and interface name: it claims the service, matches the
// interface argument of property calls and labels the signals.
const QString networkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString networkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");

} // namespace

// NetworkManager's properties as GIO's network monitor reads them (all at once, through
// org.freedesktop.DBus.Properties): the State, and the Connectivity and Metered it follows.
// Outside the anonymous namespace: the connection, declared in the header, points to it.
class NetworkManagerObject final : public QDBusVirtualObject {
public:
    std::atomic<unsigned> state = 20;
    std::atomic<int> stateReads = 0;

    // NMConnectivityState for an NMState: 1 none, 3 limited (local or site), 4 full (global).
    static unsigned connectivity(unsigned state) { return state >= 70 ? 4 : state >= 50 ? 3 : 1; }

    // The state is loaded once so that State and Connectivity agree even when the test changes it
    // meanwhile: 50 gives State 50 with Connectivity 3.
    QVariantMap properties() const {
        const unsigned now = state.load();
        // NMMetered 2: not metered.
        return {{QStringLiteral("State"), now},
                {QStringLiteral("Connectivity"), connectivity(now)},
                {QStringLiteral("Metered"), 2u}};
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Get and GetAll both carry the wanted interface as their first argument. Returning false
        // makes QtDBus answer the caller with an error.
        if (message.interface() != QStringLiteral("org.freedesktop.DBus.Properties") ||
            message.arguments().value(0) != networkManager) {
            return false;
        }
        if (message.member() == QStringLiteral("GetAll")) {
            connection.send(message.createReply(QVariant::fromValue(properties())));
            ++stateReads;
            return true;
        }
        // A missing argument gives an empty name, which is not among the properties, so the call
        // falls through to false.
        const QString name = message.arguments().value(1).toString();
        if (message.member() == QStringLiteral("Get") && properties().contains(name)) {
            // Get must reply with a D-Bus variant, hence the QDBusVariant; GetAll's map already
            // wraps each value in one.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties().value(name)))));
            if (name == QStringLiteral("State")) {
                ++stateReads;
            }
            return true;
        }
        return false;
    }
};

struct FakeSystemServices::Connection {
    QString name;
    std::unique_ptr<QDBusConnection> bus;
    QThread thread;
    // Not owned by a smart pointer, because it lives on `thread` and has to be deleted there. Null
    // until start has made it.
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
    // Qt hands back the existing connection when a name is reused, so each fake gets a name of its
    // own, the first ending in 1.
    static std::atomic<int> connections = 0;
    std::unique_ptr<FakeSystemServices> services(new FakeSystemServices());
    services->connection_ = std::make_unique<Connection>();
    Connection& connection = *services->connection_;
    connection.name = QStringLiteral("fake-system-services-%1").arg(++connections);
    connection.bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(address), connection.name));
    if (!connection.bus->isConnected()) {
        // The destructor runs here with no manager and a thread that was not started; quit and
        // wait then return at once.
        return nullptr;
    }
    connection.thread.start();
    // Made without a parent, since moveToThread refuses an object that has one. The state is set
    // before registration so that the first read already finds it.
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
        // Posted before quit: a finishing QThread still carries out deferred deletions, so the
        // object is gone once wait returns.
        connection_->manager->deleteLater();
    }
    connection_->thread.quit();
    connection_->thread.wait();
    // The connection closes only when no QDBusConnection refers to it, so this reference is
    // dropped as well as the name.
    connection_->bus.reset();
    QDBusConnection::disconnectFromBus(connection_->name);
}

int FakeSystemServices::stateReads() const {
    return connection_->manager->stateReads;
}

bool FakeSystemServices::changeNetworkState(unsigned state) {
    // Stored before the signals go out, so a client that reads again on hearing them gets the new
    // value. For 70 they carry State 70 and Connectivity 4.
    connection_->manager->state = state;
    const QVariantMap changed = connection_->manager->properties();
    return connection_->send(networkManagerPath, networkManager, QStringLiteral("StateChanged"), {state}) &&
           connection_->send(networkManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("PropertiesChanged"), {networkManager, changed, QStringList()});
}

bool FakeSystemServices::prepareForSleep(bool starting) {
    return connection_->send(login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
                             QStringLiteral("PrepareForSleep"), {starting});
}

} // namespace tamsel::app::testing
