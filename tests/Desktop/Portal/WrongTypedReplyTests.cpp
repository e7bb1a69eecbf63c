// Replies of the wrong type from programs that hold the desktop's names on the session bus, as any program
// there can: each is taken as no answer, and the app goes on.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QKeyCombination>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Desktop/Portal/KdeShortcutDaemon.h"
#include "Platform/Desktop/Portal/PortalClient.h"
#include "Platform/Desktop/Portal/PortalKeyTap.h"
#include "Platform/Desktop/Portal/PortalValues.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"

// Goes over the bus as one D-Bus structure of two 32-bit integers, signature (ii), through the two
// stream operators below.
struct IntPair {
    int first = 0;
    int second = 0;
};
Q_DECLARE_METATYPE(IntPair)

QDBusArgument& operator<<(QDBusArgument& argument, const IntPair& pair) {
    // The structure markers make the pair a single (ii) value; without them the reply would carry
    // two separate integers.
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, IntPair& pair) {
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}

namespace tamsel::testing {
namespace {

using StringMap = QMap<QString, QString>;

// The shapes a reply takes in place of the one its reader takes.
struct WrongShape {
    // Only a label for SCOPED_TRACE; the type that is sent follows from `value`.
    const char* signature;
    QVariant value;
};

std::vector<WrongShape> wrongShapes() {
    // QtDBus can marshal a custom type held in a QVariant only after its stream operators are
    // registered, so this happens before any value is handed out. Each call registers again, which
    // changes nothing.
    qDBusRegisterMetaType<IntPair>();
    qDBusRegisterMetaType<QList<IntPair>>();
    qDBusRegisterMetaType<StringMap>();
    return {
        {"a(ii)", QVariant::fromValue(QList<IntPair>{{1, 2}, {3, 4}})},
        {"(ii)", QVariant::fromValue(IntPair{1, 2})},
        {"a{ss}", QVariant::fromValue(StringMap{{QStringLiteral("hold"), QStringLiteral("Ctrl+Alt+D")}})},
        {"s", QStringLiteral("Ctrl+Alt+D")},
        {"as", QStringList{QStringLiteral("Ctrl+Alt+D")}},
    };
}

// Holds KDE's shortcut daemon's name and the portal's, and answers as it is told: every call with
// `reply`, and every portal request also with a Response of `response`.
class ShapedPeer final : public QDBusVirtualObject {
public:
    explicit ShapedPeer(QDBusConnection connection) : connection_(std::move(connection)) {}

    // Runs on the test's thread while handleMessage runs on the peer's. Both lists change under
    // one lock, so a call cannot be answered with the reply of one case and the response of the
    // next.
    void answerWith(QVariantList reply, QVariantList response) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
        response_ = std::move(response);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        QVariantList reply;
        QVariantList response;
        {
            // Copied out, so the lock is not held while messages are sent.
            std::lock_guard lock(mutex_);
            reply = reply_;
            response = response_;
        }
        const QVariantList arguments = message.arguments();
        // A portal request carries its options as the last argument, and the handle_token among
        // them tells it from the plain calls, such as a property read or a question to the
        // shortcut daemon.
        const QVariantMap options =
            arguments.isEmpty() ? QVariantMap() : platform::portalMap(arguments.last());
        // Without a token the call gets `reply` as it stands. With one, `reply` is not used: the
        // method answers with a well-formed request path, and only the Response signal takes the
        // configured shape.
        if (!options.contains(QStringLiteral("handle_token"))) {
            QDBusMessage answer = message.createReply();
            answer.setArguments(reply);
            return connection_.send(answer);
        }
        // The portal's request path holds the caller's unique bus name without its colon and with
        // underscores for dots: a caller :1.42 with the token abc gets .../request/1_42/abc. A
        // Response on any other path would not belong to the request.
        QString sender = message.service();
        sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // The method reply goes out ahead of the signal, on the same connection, so the caller
        // receives them in that order.
        connection_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        QDBusMessage signal =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                       QStringLiteral("Response"));
        signal.setArguments(response);
        return connection_.send(signal);
    }

private:
    QDBusConnection connection_;
    std::mutex mutex_;
    QVariantList reply_;
    QVariantList response_;
};

class WrongTypedReplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAMSEL_START_OR_SKIP(bus_, PrivateBus);
        // Qt keeps connections by name for the whole process. A new number for each test, such as
        // shaped-peer-1 and then shaped-peer-2, keeps a test from picking up a connection to an
        // earlier bus.
        static std::atomic<int> connections = 0;
        const int number = ++connections;
        peerName_ = QStringLiteral("shaped-peer-%1").arg(number);
        clientName_ = QStringLiteral("shaped-client-%1").arg(number);
        const QString address = QString::fromStdString(bus_->address());
        peerConnection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, peerName_));
        ASSERT_TRUE(peerConnection_->isConnected());
        // Created without a parent, since an object with a parent cannot be moved to another
        // thread; TearDown deletes it.
        peer_ = new ShapedPeer(*peerConnection_);
        // The peer answers from its own thread. On the test's thread, a call blocking there for
        // its reply would keep the peer from ever sending it.
        peer_->moveToThread(&thread_);
        thread_.start();
        bool registered = false;
        // Registered from the thread the peer lives in. The blocking call makes the captured
        // references outlast the lambda, and it needs the thread's event loop running, so it comes
        // after start().
        QMetaObject::invokeMethod(
            peer_,
            [&] {
                // SubPath at the root brings calls to every object path to this one peer, so
                // neither the daemon's nor the portal's paths have to be listed.
                registered = peerConnection_->registerVirtualObject(QStringLiteral("/"), peer_,
                                                                    QDBusConnection::SubPath);
            },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(registered);
        // The names are taken only once the object is in place, so a caller that finds a name also
        // finds something that answers.
        ASSERT_TRUE(peerConnection_->registerService(QStringLiteral("org.kde.kglobalaccel")));
        ASSERT_TRUE(peerConnection_->registerService(QString::fromLatin1(platform::PortalClient::service)));
        client_ = std::make_shared<platform::PortalClient>(QDBusConnection::connectToBus(address, clientName_),
                                                           std::chrono::seconds(30));
    }

    void TearDown() override {
        // The client lets go of its connection before the connection is closed by name.
        client_.reset();
        QDBusConnection::disconnectFromBus(clientName_);
        // SetUp may have stopped before the thread was started; a blocking call to it would then
        // wait forever.
        if (thread_.isRunning()) {
            QMetaObject::invokeMethod(
                peer_, [&] { peerConnection_->unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree); },
                Qt::BlockingQueuedConnection);
            thread_.quit();
            thread_.wait();
        }
        // Deleting from here is allowed only because the peer's thread has finished. It also drops
        // the peer's own copy of the connection, before the name is disconnected below.
        delete peer_;
        peerConnection_.reset();
        QDBusConnection::disconnectFromBus(peerName_);
    }

    // A request's answer: granted, with these results.
    static QVariantList granted(const QVariantMap& results) {
        // The cast matters: the code travels as an unsigned integer, and a plain 0 would go out as
        // a signed one, itself a wrong type.
        return {static_cast<quint32>(0), results};
    }

    // QCoreApplication keeps a reference to this, so it is declared first and outlives the
    // application.
    int argc_ = 0;
    QCoreApplication application_{argc_, nullptr};
    std::unique_ptr<PrivateBus> bus_;
    QString peerName_;
    QString clientName_;
    std::unique_ptr<QDBusConnection> peerConnection_;
    QThread thread_;
    ShapedPeer* peer_ = nullptr;
    std::shared_ptr<platform::PortalClient> client_;
};

TEST_F(WrongTypedReplyTest, TheShortcutDaemonsKeysOfAnotherTypeAreNoAnswer) {
    platform::KdeShortcutDaemon daemon(client_->bus());
    const int ctrlAltD = QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_D).toCombined();
    // The control case: a list of integer key codes is read as keys, so the failures below come
    // from the type and not from a peer that cannot be reached.
    peer_->answerWith({QVariant::fromValue(QList<int>{ctrlAltD})}, {});
    const std::optional<std::string> keys = daemon.keys(QStringLiteral("tamsel"), QStringLiteral("hold"));
    ASSERT_TRUE(keys.has_value());
    EXPECT_FALSE(keys->empty());

    // Starts after the good answer and spans all five shapes, so the count at the end is one
    // message for five bad replies.
    platform::LogCapture capture;
    for (const WrongShape& shape : wrongShapes()) {
        SCOPED_TRACE(shape.signature);
        peer_->answerWith({shape.value}, {});
        EXPECT_EQ(daemon.keys(QStringLiteral("tamsel"), QStringLiteral("hold")), std::nullopt);
    }
    // Said once, however often it answers so.
    const std::vector<std::string> messages = capture.messages();
    EXPECT_EQ(std::ranges::count_if(messages,
                                    [](const std::string& message) {
                                        return message.find("KDE's shortcut daemon answered with arguments "
                                                            "of type") != std::string::npos;
                                    }),
              1);
}

TEST_F(WrongTypedReplyTest, APortalAnswerOfAnotherTypeIsUnansweredAndAPropertyOfAnotherTypeIsNone) {
    const QVariantMap session{{QStringLiteral("session_handle"), QStringLiteral("/session/1")}};
    // The first list answers the property read, a variant holding an unsigned integer; the second
    // is the Response to the request.
    peer_->answerWith({QVariant::fromValue(QDBusVariant(static_cast<quint32>(2)))}, granted(session));
    const std::optional<platform::PortalResponse> right = client_->request(
        QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("CreateSession"), {}, {});
    ASSERT_TRUE(right.has_value());
    EXPECT_TRUE(right->granted());
    EXPECT_EQ(platform::portalSessionHandle(right->results), QStringLiteral("/session/1"));
    EXPECT_TRUE(client_->property(QStringLiteral("org.freedesktop.portal.RemoteDesktop"),
                                  QStringLiteral("version")));

    for (const WrongShape& shape : wrongShapes()) {
        SCOPED_TRACE(shape.signature);
        // Each shape is tried in both places of the Response: as the results after a good code,
        // then as the code before good results. Five shapes make ten requests.
        for (const QVariantList& response :
             {QVariantList{static_cast<quint32>(0), shape.value}, QVariantList{shape.value, session}}) {
            peer_->answerWith({shape.value}, response);
            const std::optional<platform::PortalResponse> answer = client_->request(
                QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("CreateSession"), {},
                {});
            ASSERT_TRUE(answer.has_value());
            // The request still returns a value; the wrong type shows in its code, not as an empty
            // optional.
            EXPECT_EQ(answer->code, platform::PortalResponse::unanswered);
        }
        // The reply set in the loop above still stands, so the property read gets the bare shape
        // in place of a variant.
        EXPECT_FALSE(client_->property(QStringLiteral("org.freedesktop.portal.RemoteDesktop"),
                                       QStringLiteral("version")));
    }
}

// The shortcut portal grants the session, and lists its shortcuts in another shape: none is bound.
TEST_F(WrongTypedReplyTest, ShortcutsListedInAnotherShapeBindNone) {
    TemporaryDirectory directory;
    platform::UserDefaults defaults(directory.path() / "defaults.json");
    const std::vector<platform::ShortcutBinding> bindings{{"hold", "Hold to dictate", {}, false}};
    for (const WrongShape& shape : wrongShapes()) {
        SCOPED_TRACE(shape.signature);
        // The same Response answers every request the tap makes, so it carries the session handle
        // and the shortcuts together. The handle is good, which leaves the list as the only thing
        // wrong.
        peer_->answerWith({}, granted({{QStringLiteral("session_handle"), QStringLiteral("/session/1")},
                                       {QStringLiteral("shortcuts"), shape.value}}));
        platform::PortalKeyTap tap(client_, [&] { return bindings; }, defaults);
        EXPECT_FALSE(tap.start({}, [](const std::string&, bool) {}));
        EXPECT_TRUE(tap.triggers().empty());
    }
}

} // namespace
} // namespace tamsel::testing
