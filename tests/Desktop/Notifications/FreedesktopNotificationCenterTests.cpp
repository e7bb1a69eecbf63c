// The freedesktop notification center against a fake notification server on a private bus.
#include "Platform/Desktop/Notifications/FreedesktopNotificationCenter.h"

#include <QCoreApplication>

#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "tests/Desktop/Notifications/FakeNotificationServer.h"
#include "tests/Support/StartOrSkip.h"

namespace platform {
namespace {

using tamsel::testing::FakeNotificationBus;

// Each test picks the capabilities its server announces, so the server is started from the test
// body and not in SetUp. The order of the members matters: the center goes before the bus whose
// client connection it was given, and the application goes last of the three.
class FreedesktopNotificationCenterTest : public ::testing::Test {
protected:
    void startServer(QStringList capabilities) {
        TAMSEL_START_OR_SKIP(bus, FakeNotificationBus, std::move(capabilities));
        center = std::make_unique<FreedesktopNotificationCenter>(bus->client());
        // Ties the category that markupOffer names in its last field to a single action, "record",
        // labelled "Record".
        center->setCategories({{"meeting-offer", {{"record", "Record"}}}});
    }

    int argc = 0;
    QCoreApplication application{argc, nullptr};
    std::unique_ptr<FakeNotificationBus> bus;
    std::unique_ptr<FreedesktopNotificationCenter> center;
};

// The title and body hold &, < and >, so the tests can tell escaped text from raw text.
const NotificationRequest markupOffer{"meeting-offer", "Record Q&A <sync>?", "Q&A <sync> just started.",
                                      "meeting-offer"};

TEST_F(FreedesktopNotificationCenterTest, PostsWithActionsReplacesTheLastAndClosesIt) {
    ASSERT_NO_FATAL_FAILURE(startServer({"actions", "body", "body-markup"}));
    EXPECT_EQ(center->authorizationStatus(), NotificationAuthorization::authorized);
    EXPECT_TRUE(center->requestAuthorization());
    center->add(markupOffer);
    center->add(markupOffer);
    // Read straight after add() with no waiting, so add() has to complete its Notify call before
    // it returns.
    const auto notified = bus->server().notified();
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[0].replacesID, 0u);
    EXPECT_EQ(notified[0].summary, QStringLiteral("Record Q&A <sync>?"));
    // Only the body is escaped, since body-markup concerns the body alone; the summary above keeps
    // its raw characters.
    EXPECT_EQ(notified[0].body, QStringLiteral("Q&amp;A &lt;sync&gt; just started."));
    // The list alternates key and label: "default" with an empty label, then the category's own
    // action.
    EXPECT_EQ(notified[0].actions, (QStringList{"default", "", "record", "Record"}));
    // The fake counts up from 40, so the first post gets id 41. The second asks to replace 41 and
    // keeps that id, which leaves one notification to close.
    EXPECT_EQ(notified[1].replacesID, notified[0].id);

    center->removeDelivered({"meeting-offer"});
    // The identifier was already removed by the call before, so this must not send a second
    // CloseNotification.
    center->removePending({"meeting-offer"});
    EXPECT_EQ(bus->server().closed(), std::vector<quint32>{notified[0].id});
}

TEST_F(FreedesktopNotificationCenterTest, AServerWithoutActionsOrMarkupGetsNeither) {
    ASSERT_NO_FATAL_FAILURE(startServer({"body"}));
    center->add(markupOffer);
    const auto notified = bus->server().notified();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_TRUE(notified[0].actions.isEmpty());
    // A server without body-markup shows the text as it comes, so escaping it would put "&amp;"
    // before the user.
    EXPECT_EQ(notified[0].body, QStringLiteral("Q&A <sync> just started."));
}

TEST_F(FreedesktopNotificationCenterTest, NotificationsNameTheAppAndOffersAskForAnAnswer) {
    struct Case {
        QStringList capabilities;
        NotificationRequest request;
        QVariantMap offerHints;
    };
    const NotificationRequest plain{"saved", "Saved", "Your notes are saved.", ""};
    const QVariantMap normalUrgency{{"urgency", QVariant::fromValue(uchar(1))}};
    QVariantMap resident = normalUrgency;
    resident.insert("resident", true);
    // An offer is resident only when the server has both actions and persistence. With actions
    // alone it keeps the urgency, and without actions it gets neither, nor does a request without
    // a category.
    for (const Case& each : {
             Case{{"actions", "persistence"}, markupOffer, resident},
             Case{{"actions"}, markupOffer, normalUrgency},
             Case{{"actions", "persistence"}, plain, {}},
             Case{{"body"}, markupOffer, {}},
         }) {
        ASSERT_NO_FATAL_FAILURE(startServer(each.capabilities));
        center->add(each.request);
        const auto notified = bus->server().notified();
        ASSERT_EQ(notified.size(), 1u);
        const QString label =
            each.capabilities.join(',') + " " + QString::fromStdString(each.request.identifier);
        // The installed desktop entry is named after the application id, and so is its icon.
        EXPECT_EQ(notified[0].appIcon, QStringLiteral("com.tamselvoice.app")) << label.toStdString();
        // The maps are compared whole, so a hint too many fails as surely as a missing one. The
        // first case expects three: urgency, resident and desktop-entry.
        QVariantMap expected = each.offerHints;
        expected.insert("desktop-entry", QStringLiteral("com.tamselvoice.app"));
        EXPECT_EQ(notified[0].hints, expected) << label.toStdString();
        // The center goes first because it works over the bus's client connection. The bus must be
        // gone before the next round, because it connects under fixed names and Qt would hand the
        // old connections back while those names are in use.
        center.reset();
        bus.reset();
    }
}

TEST_F(FreedesktopNotificationCenterTest, AnActionOnItsNotificationReachesTheHandler) {
    ASSERT_NO_FATAL_FAILURE(startServer({"actions"}));
    // This test never runs the event loop, so the handler has to be called on another thread, and
    // the responses need a lock.
    std::mutex mutex;
    std::vector<NotificationResponse> responses;
    center->setResponseHandler([&](const NotificationResponse& response) {
        std::lock_guard lock(mutex);
        responses.push_back(response);
    });
    center->add(markupOffer);
    const quint32 id = bus->server().notified().at(0).id;
    // An id the center was never given, sent first: if it were accepted, its response would be in
    // the list along with the real one.
    bus->invokeAction(id + 1, "record");
    bus->invokeAction(id, "record");
    // The ten seconds only bound a failing run; the loop ends at the first response.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
        std::lock_guard lock(mutex);
        if (!responses.empty()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Leaves time for an unwanted second response to arrive before the exact comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mutex);
    EXPECT_EQ(responses, (std::vector<NotificationResponse>{{"meeting-offer", "record"}}));
}

TEST(FreedesktopNotificationCenterAbsentTest, NoServerMeansDeniedAndAddsFail) {
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    std::unique_ptr<tamsel::testing::PrivateBus> bus;
    TAMSEL_START_OR_SKIP(bus, tamsel::testing::PrivateBus);
    {
        // The bus runs but nobody owns the notification service on it. The inner block destroys
        // the center and this connection before the name is released below.
        QDBusConnection client =
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "no-notification-server");
        FreedesktopNotificationCenter center(client);
        EXPECT_EQ(center.authorizationStatus(), NotificationAuthorization::denied);
        EXPECT_THROW(center.add(markupOffer), Error);
    }
    QDBusConnection::disconnectFromBus("no-notification-server");
}

} // namespace
} // namespace platform
