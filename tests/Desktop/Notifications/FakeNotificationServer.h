#pragma once

// A stand-in for the desktop's notification server on a private bus, for the tests of the notification
// center and of the code that posts through it. Header-only, so that the app's tests use it too. Needs a
// Qt application object, which the test makes.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QThread>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/PrivateBus.h"

namespace tamsel::testing {

inline const QString fakeNotificationsName = QStringLiteral("org.freedesktop.Notifications");
inline const QString fakeNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// Answers GetCapabilities with the capabilities it was given, Notify with a new id (or the one it is asked
// to replace) and CloseNotification, keeping every call; sends ActionInvoked when told.
class FakeNotificationServer final : public QDBusVirtualObject {
public:
    struct Notified {
        quint32 replacesID = 0;
        QString summary;
        QString body;
        QStringList actions;
        quint32 id = 0;
        QString appIcon;
        QVariantMap hints;
    };

    explicit FakeNotificationServer(QStringList capabilities) : capabilities_(std::move(capabilities)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != fakeNotificationsName) {
            return false;
        }
        const QVariantList arguments = message.arguments();
        std::lock_guard lock(mutex_);
        if (message.member() == QStringLiteral("GetCapabilities")) {
            return connection.send(message.createReply(QVariant(capabilities_)));
        }
        if (message.member() == QStringLiteral("Notify") && arguments.size() == 8) {
            Notified notified{arguments.at(1).toUInt(),
                              arguments.at(3).toString(),
                              arguments.at(4).toString(),
                              arguments.at(5).toStringList(),
                              0,
                              arguments.at(2).toString(),
                              qdbus_cast<QVariantMap>(arguments.at(6))};
            notified.id = notified.replacesID != 0 ? notified.replacesID : ++lastID_;
            notified_.push_back(notified);
            return connection.send(message.createReply(QVariant::fromValue(notified.id)));
        }
        if (message.member() == QStringLiteral("CloseNotification") && arguments.size() == 1) {
            closed_.push_back(arguments.at(0).toUInt());
            return connection.send(message.createReply());
        }
        return false;
    }

    std::vector<Notified> notified() const {
        std::lock_guard lock(mutex_);
        return notified_;
    }
    std::vector<quint32> closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    QStringList capabilities_;
    mutable std::mutex mutex_;
    std::vector<Notified> notified_;
    std::vector<quint32> closed_;
    quint32 lastID_ = 40;
};

// A private bus with the fake server on a connection and thread of its own, and a client connection.
class FakeNotificationBus {
public:
    // Null, with the reason in `whyNot`, when no bus can start; `missingProgram` when dbus-daemon is absent.
    static std::unique_ptr<FakeNotificationBus> start(QStringList capabilities, std::string& whyNot,
                                                      bool& missingProgram) {
        std::unique_ptr<FakeNotificationBus> made(new FakeNotificationBus());
        made->bus_ = PrivateBus::start(whyNot, missingProgram);
        if (!made->bus_) {
            return nullptr;
        }
        const QString address = QString::fromStdString(made->bus_->address());
        made->serverBus_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, serverName()));
        made->clientBus_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, clientName()));
        if (!made->serverBus_->isConnected() || !made->clientBus_->isConnected()) {
            whyNot = "cannot connect to the private bus";
            return nullptr;
        }
        made->server_ = new FakeNotificationServer(std::move(capabilities));
        made->server_->moveToThread(&made->serverThread_);
        made->serverThread_.start();
        bool registered = false;
        QMetaObject::invokeMethod(
            made->server_,
            [&] {
                registered = made->serverBus_->registerVirtualObject(fakeNotificationsPath, made->server_,
                                                                     QDBusConnection::SubPath) &&
                             made->serverBus_->registerService(fakeNotificationsName);
            },
            Qt::BlockingQueuedConnection);
        if (!registered) {
            whyNot = "cannot register the fake notification server";
            return nullptr;
        }
        return made;
    }

    ~FakeNotificationBus() {
        if (serverThread_.isRunning()) {
            QMetaObject::invokeMethod(
                server_,
                [&] { serverBus_->unregisterObject(fakeNotificationsPath, QDBusConnection::UnregisterTree); },
                Qt::BlockingQueuedConnection);
            serverThread_.quit();
            serverThread_.wait();
        }
        delete server_;
        clientBus_.reset();
        serverBus_.reset();
        QDBusConnection::disconnectFromBus(clientName());
        QDBusConnection::disconnectFromBus(serverName());
    }

    FakeNotificationServer& server() { return *server_; }
    QDBusConnection& client() { return *clientBus_; }

    // The user's answer to notification `id`, as the server announces it.
    void invokeAction(quint32 id, const QString& action) {
        QDBusMessage signal = QDBusMessage::createSignal(fakeNotificationsPath, fakeNotificationsName,
                                                         QStringLiteral("ActionInvoked"));
        signal << QVariant::fromValue(id) << action;
        serverBus_->send(signal);
    }

private:
    FakeNotificationBus() = default;
    static QString serverName() { return QStringLiteral("fake-notification-server"); }
    static QString clientName() { return QStringLiteral("notification-client"); }

    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<QDBusConnection> serverBus_;
    std::unique_ptr<QDBusConnection> clientBus_;
    FakeNotificationServer* server_ = nullptr;
    QThread serverThread_;
};

} // namespace tamsel::testing
