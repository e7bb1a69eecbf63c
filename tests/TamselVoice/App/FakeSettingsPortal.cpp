#include "tests/TamselVoice/App/FakeSettingsPortal.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <atomic>

namespace tamsel::app::testing {

namespace {

const QString fakeSettingsPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fakeSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

class FakeSettingsObject : public QDBusVirtualObject {
public:
    std::atomic<unsigned> scheme = 0;

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != fakeSettingsInterface || message.member() != QStringLiteral("Read")) {
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() == 2 &&
            arguments[0].toString() == QStringLiteral("org.freedesktop.appearance") &&
            arguments[1].toString() == QStringLiteral("color-scheme")) {
            const QDBusVariant inner(QVariant::fromValue(scheme.load()));
            connection.send(
                message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        } else {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
        }
        return true;
    }
};

std::unique_ptr<FakeSettingsPortal> FakeSettingsPortal::start(const std::string& address, unsigned scheme) {
    static std::atomic<int> connections = 0;
    std::unique_ptr<FakeSettingsPortal> portal(new FakeSettingsPortal());
    portal->connectionName_ = QStringLiteral("fake-settings-portal-%1").arg(++connections);
    portal->connection_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(address), portal->connectionName_));
    if (!portal->connection_->isConnected()) {
        return nullptr;
    }
    portal->thread_.start();
    portal->object_ = new FakeSettingsObject();
    portal->object_->scheme = scheme;
    portal->object_->moveToThread(&portal->thread_);
    if (!portal->connection_->registerVirtualObject(fakeSettingsPath, portal->object_) ||
        !portal->connection_->registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        return nullptr;
    }
    return portal;
}

FakeSettingsPortal::~FakeSettingsPortal() {
    if (connection_) {
        connection_->unregisterObject(fakeSettingsPath);
    }
    if (object_) {
        object_->deleteLater();
    }
    thread_.quit();
    thread_.wait();
    connection_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
}

void FakeSettingsPortal::setScheme(unsigned scheme) {
    object_->scheme = scheme;
    QDBusMessage signal =
        QDBusMessage::createSignal(fakeSettingsPath, fakeSettingsInterface, QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    connection_->send(signal);
}

} // namespace tamsel::app::testing
