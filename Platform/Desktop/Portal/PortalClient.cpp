/*
 * Turns the desktop portal's asynchronous requests into blocking calls. A request subscribes to
 * the signal carrying its answer, makes the method call, then waits on a future that a relay
 * fulfils from the client's own thread. Plain calls and property reads share the same bounded bus
 * call but need no signal. Subscriptions keep a reference to the client, so they must be dropped
 * before it goes.
 */
#include "Platform/Desktop/Portal/PortalClient.h"

#include <QDBusError>
#include <QDBusVariant>

#include <future>
#include <unistd.h>

#include "Platform/Desktop/Portal/PortalSignalRelay.h"
#include "Platform/Desktop/Portal/PortalValues.h"
#include "Platform/Desktop/Shared/DBusReplyShape.h"

namespace platform {
namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// How soon a request waiting for the user notices a stop.
constexpr auto stopCheckInterval = std::chrono::milliseconds(100);

// Where the portal puts the request object of a token: the sender's unique name without its colon, dots
// as underscores.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    // A sender ":1.42" becomes "1_42", so token "tamsel900_1" gives a path ending in
    // "/request/1_42/tamsel900_1".
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

PortalClient::PortalClient(QDBusConnection bus, std::chrono::milliseconds requestTimeout)
    : bus_(std::move(bus)), requestTimeout_(requestTimeout) {
    thread_.setObjectName(QStringLiteral("desktop portal"));
    // The thread runs an event loop, which is what delivers signals to the relays moved onto it.
    thread_.start();
}

PortalClient::~PortalClient() {
    thread_.quit();
    // A QThread must not be destroyed while running, so the wait follows the quit; a handler still
    // at work delays it.
    thread_.wait();
}

QString PortalClient::token() {
    // The process id separates processes and the atomic counter separates calls, so threads asking
    // at once get different tokens.
    return QStringLiteral("tamsel%1_%2").arg(::getpid()).arg(++tokens_);
}

std::optional<PortalResponse> PortalClient::request(const QString& interface, const QString& method,
                                                    QVariantList arguments, QVariantMap options,
                                                    std::stop_token stop,
                                                    std::chrono::milliseconds patience) {
    const QString handleToken = token();
    // Replaces a handle_token the caller may have put in: the path subscribed to below is built
    // from this one.
    options.insert(QStringLiteral("handle_token"), handleToken);
    arguments.append(options);
    // Shared with the handler, which may still be running on the client's thread after this method
    // has given up and returned.
    auto answer = std::make_shared<std::promise<PortalResponse>>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::future<PortalResponse> response = answer->get_future();
    // Subscribed before the call, so that an answer given at once is not missed.
    const std::unique_ptr<Subscription> subscription = subscribe(
        requestInterface, QStringLiteral("Response"),
        [answer, answered](const QDBusMessage& message) {
            // The first answer wins. Setting a promise twice throws, so a repeated signal has to
            // stop here.
            if (answered->exchange(true)) {
                return;
            }
            if (!DBusReplyShape::starts(message, "ua{sv}", "The desktop portal's request")) {
                // An answer of the wrong shape ends the wait at once instead of letting it run to
                // the deadline.
                answer->set_value({PortalResponse::unanswered, {}});
                return;
            }
            const QVariantList values = message.arguments();
            answer->set_value({values.at(0).toUInt(), portalMap(values.at(1))});
        },
        requestPath(bus_, handleToken));
    const QDBusMessage called = callWithin(interface, method, arguments, patience);
    if (called.type() != QDBusMessage::ReplyMessage) {
        // The three timeout errors mean the call went unanswered, which a caller can tell from an
        // outright failure, given as nullopt.
        const QDBusError::ErrorType error = QDBusError(called).type();
        return error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut
                   ? std::optional(PortalResponse{PortalResponse::noReply, {}})
                   : std::nullopt;
    }
    // Counted from the call's reply, so the whole wait can reach `patience` plus the request
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + requestTimeout_;
    // Waits in slices of 100 ms, since a future cannot be woken by the stop token. An answer that
    // is already there is returned even if a stop was requested.
    while (response.wait_for(stopCheckInterval) != std::future_status::ready) {
        // Read once, so that the same value ends the wait and picks the result below, even if a
        // stop arrives during the Close call.
        const bool stopped = stop.stop_requested();
        if (stopped || std::chrono::steady_clock::now() >= deadline) {
            // Closed, the request's dialog goes away rather than wait for an answer nobody takes.
            bus_.call(QDBusMessage::createMethodCall(QString::fromLatin1(service),
                                                     requestPath(bus_, handleToken), requestInterface,
                                                     QStringLiteral("Close")),
                      QDBus::Block, static_cast<int>(callPatience.count()));
            return stopped ? std::nullopt : std::optional(PortalResponse{PortalResponse::unanswered, {}});
        }
    }
    return response.get();
}

QDBusMessage PortalClient::callWithin(const QString& interface, const QString& method,
                                      const QVariantList& arguments, std::chrono::milliseconds patience) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(service),
                                                          QString::fromLatin1(path), interface, method);
    message.setArguments(arguments);
    return bus_.call(message, QDBus::Block, static_cast<int>(patience.count()));
}

std::optional<QDBusMessage> PortalClient::call(const QString& interface, const QString& method,
                                               const QVariantList& arguments) {
    QDBusMessage reply = callWithin(interface, method, arguments, callPatience);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    return reply;
}

std::optional<QVariant> PortalClient::property(const QString& interface, const QString& name) {
    const std::optional<QDBusMessage> reply =
        call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    // Checked before unpacking, so that first() has an argument to take and it is a variant.
    if (!reply || !DBusReplyShape::starts(*reply, "v", "The desktop portal's property")) {
        return std::nullopt;
    }
    return reply->arguments().first().value<QDBusVariant>().variant();
}

std::unique_ptr<PortalClient::Subscription>
PortalClient::subscribe(const QString& interface, const QString& name,
                        std::function<void(const QDBusMessage&)> handler, const QString& objectPath) {
    auto* relay = new PortalSignalRelay(std::move(handler));
    // Moved before connecting, so that deliveries are queued to the client's thread and still
    // arrive while the calling thread is blocked in a request.
    relay->moveToThread(&thread_);
    bus_.connect(QString::fromLatin1(service), objectPath, interface, name, relay,
                 SLOT(deliver(QDBusMessage)));
    // The constructor is private to this class, out of reach of make_unique.
    return std::unique_ptr<Subscription>(new Subscription(*this, objectPath, interface, name, relay));
}

PortalClient::Subscription::Subscription(PortalClient& client, QString path, QString interface, QString name,
                                         PortalSignalRelay* relay)
    : client_(client), path_(std::move(path)), interface_(std::move(interface)), name_(std::move(name)),
      relay_(relay) {}

PortalClient::Subscription::~Subscription() {
    // Disconnecting has to name the same path, interface, signal and relay as the connect did,
    // which is why the subscription keeps them.
    client_.bus_.disconnect(QString::fromLatin1(service), path_, interface_, name_, relay_,
                            SLOT(deliver(QDBusMessage)));
    // A delivery may be under way on the client's thread: the relay goes once that thread is done with it.
    relay_->deleteLater();
}

} // namespace platform
