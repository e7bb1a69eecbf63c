/*
 * Answers the desktop portal's settings reads over a real D-Bus connection and announces each
 * change a test makes. Calls arrive at a FakeSettingsObject living on the portal's own thread,
 * while the setters run on the test's thread, so the two share the object's values through atomics
 * and a mutex. start connects, moves the object to its thread and only then makes it reachable;
 * the destructor takes these steps back. A setter stores the value before it sends the signal, so
 * a client that reads again on the signal gets the new value.
 */
#include "tests/TamselVoice/App/FakeSettingsPortal.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <atomic>
#include <mutex>
#include <optional>

namespace tamsel::app::testing {

namespace {

const QString fakeSettingsPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fakeSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

// Declared in the header, which holds a pointer to it, so it stays outside the anonymous
// namespaces around it.
class FakeSettingsObject : public QDBusVirtualObject {
public:
    std::atomic<unsigned> scheme = 0;
    // Counted once the answer is made, so a read counted answered what was set before.
    std::atomic<int> reads = 0;
    // Read on the portal's thread, set on the test's.
    std::mutex lock;
    // Empty means the setting is unknown, and a read of it gets the NotFound error instead of a
    // default.
    std::optional<unsigned> contrast;
    std::optional<QString> gtkTheme;

    QString introspect(const QString& /*path*/) const override { return {}; }

    // Answers Read on the Settings interface and nothing else. Returning false leaves the message
    // for Qt to deal with, and such a call is not counted in reads.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != fakeSettingsInterface || message.member() != QStringLiteral("Read")) {
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        QDBusMessage reply;
        if (arguments.size() == 2 &&
            arguments[0].toString() == QStringLiteral("org.freedesktop.appearance") &&
            arguments[1].toString() == QStringLiteral("color-scheme")) {
            // The value sits in a variant inside the reply's variant, so a client has to unwrap it
            // twice. The other settings below are wrapped once.
            const QDBusVariant inner(QVariant::fromValue(scheme.load()));
            reply = message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner))));
        } else if (std::optional<QVariant> value = otherSetting(arguments)) {
            reply = message.createReply(QVariant::fromValue(QDBusVariant(*value)));
        } else {
            // Reached by an unknown key, a wrong number of arguments, and a contrast or theme not
            // set yet.
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                             QStringLiteral("Requested setting not found"));
        }
        // Counted before it is sent: a caller that has its answer sees it counted.
        ++reads;
        connection.send(reply);
        return true;
    }

private:
    std::optional<QVariant> otherSetting(const QList<QVariant>& arguments) {
        if (arguments.size() != 2) {
            return std::nullopt;
        }
        // Held while a value is tested and copied, so a setter cannot change the optional between
        // the two.
        std::lock_guard guard(lock);
        if (arguments[0].toString() == QStringLiteral("org.freedesktop.appearance") &&
            arguments[1].toString() == QStringLiteral("contrast") && contrast) {
            return QVariant::fromValue(*contrast);
        }
        if (arguments[0].toString() == QStringLiteral("org.gnome.desktop.interface") &&
            arguments[1].toString() == QStringLiteral("gtk-theme") && gtkTheme) {
            return QVariant::fromValue(*gtkTheme);
        }
        return std::nullopt;
    }
};

namespace {

// Sends the signal with the namespace, the key and the value in a single variant, from the object
// path clients read from.
void announceSetting(QDBusConnection& connection, const QString& settingNamespace, const QString& key,
                     const QVariant& value) {
    QDBusMessage signal =
        QDBusMessage::createSignal(fakeSettingsPath, fakeSettingsInterface, QStringLiteral("SettingChanged"));
    signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
    connection.send(signal);
}

} // namespace

// On failure the half-built portal is destroyed on return. The destructor copes with that: object_
// may still be null, and quitting a thread that was not started does nothing.
std::unique_ptr<FakeSettingsPortal> FakeSettingsPortal::start(const std::string& address, unsigned scheme) {
    static std::atomic<int> connections = 0;
    std::unique_ptr<FakeSettingsPortal> portal(new FakeSettingsPortal());
    // Qt keeps connections by name for the whole process, and asking for a name in use hands back
    // that connection. The counter gives each fake its own.
    portal->connectionName_ = QStringLiteral("fake-settings-portal-%1").arg(++connections);
    portal->connection_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(address), portal->connectionName_));
    if (!portal->connection_->isConnected()) {
        return nullptr;
    }
    portal->thread_.start();
    portal->object_ = new FakeSettingsObject();
    // Set before the object is registered, so the first read already gets the scheme asked for.
    portal->object_->scheme = scheme;
    // Done before registration so that calls are handled on the portal's thread, even while the
    // test's thread is blocked waiting for an answer.
    portal->object_->moveToThread(&portal->thread_);
    // The object goes first and the name second: a client that sees the name on the bus finds the
    // object behind it.
    if (!portal->connection_->registerVirtualObject(fakeSettingsPath, portal->object_) ||
        !portal->connection_->registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        return nullptr;
    }
    return portal;
}

// The order matters. Unregistering stops new calls, deleteLater leaves the deletion to the thread
// the object lives on, and the wait makes sure that thread is done before its QThread is
// destroyed.
FakeSettingsPortal::~FakeSettingsPortal() {
    if (connection_) {
        connection_->unregisterObject(fakeSettingsPath);
    }
    if (object_) {
        object_->deleteLater();
    }
    thread_.quit();
    thread_.wait();
    // This handle is given up before the named connection is closed, since a handle still held
    // would keep the connection open.
    connection_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
}

// Needs a portal that start returned, for object_ is set on that path.
int FakeSettingsPortal::reads() const {
    return object_->reads.load();
}

void FakeSettingsPortal::setScheme(unsigned scheme) {
    object_->scheme = scheme;
    announceSetting(*connection_, QStringLiteral("org.freedesktop.appearance"),
                    QStringLiteral("color-scheme"), QVariant::fromValue(scheme));
}

void FakeSettingsPortal::setContrast(unsigned contrast) {
    {
        // The lock covers the assignment alone and is free again before the signal goes out, so a
        // read the signal causes does not wait on the setter.
        std::lock_guard guard(object_->lock);
        object_->contrast = contrast;
    }
    announceSetting(*connection_, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"),
                    QVariant::fromValue(contrast));
}

void FakeSettingsPortal::setGtkTheme(const std::string& theme) {
    const QString name = QString::fromStdString(theme);
    {
        std::lock_guard guard(object_->lock);
        object_->gtkTheme = name;
    }
    announceSetting(*connection_, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"),
                    QVariant::fromValue(name));
}

} // namespace tamsel::app::testing
