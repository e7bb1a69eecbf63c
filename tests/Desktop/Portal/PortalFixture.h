/*
 * Gives a test its own desktop portal on a private bus, with the client under test connected to
 * it. startPortal() brings up the bus, then the portal, then the client, since each needs the one
 * before, and TearDown() lets go of the client before its connection and the portal. The settings
 * outlive both calls, so a test can run the pair again as a second launch.
 */
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Desktop/Portal/PortalClient.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Desktop/Portal/FakePortal.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A private bus with the fake portal on it, a client of the portal on its own connection, and settings
// in a temporary folder.
class PortalFixture : public ::testing::Test {
protected:
    void startPortal(FakePortal::Options options = {}) {
        TAMSEL_START_OR_SKIP(bus, PrivateBus);
        portal = FakePortal::start(bus->address(), options);
        ASSERT_NE(portal, nullptr);
        // Counted across the whole process, because connectToBus hands back an existing connection
        // for a name already in use.
        static std::atomic<int> connections = 0;
        clientName = QStringLiteral("portal-client-%1").arg(++connections);
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), clientName);
        ASSERT_TRUE(connection.isConnected());
        client = std::make_shared<platform::PortalClient>(connection, std::chrono::seconds(5));
    }

    void TearDown() override {
        client.reset();
        // Still empty when the start was skipped or failed before naming a connection.
        if (!clientName.isEmpty()) {
            QDBusConnection::disconnectFromBus(clientName);
        }
        portal.reset();
    }

    int argc = 0;
    QCoreApplication application{argc, nullptr};
    TemporaryDirectory directory;
    platform::UserDefaults defaults{directory.path() / "defaults.json"};
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<FakePortal> portal;
    QString clientName;
    std::shared_ptr<platform::PortalClient> client;
};

} // namespace tamsel::testing
