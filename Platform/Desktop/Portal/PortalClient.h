#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace platform {

class PortalSignalRelay;

// The answer to a portal request: 0 granted, 1 cancelled by the user, 2 refused otherwise; `unanswered`
// where no answer came in time (the request is closed then, its dialog with it).
struct PortalResponse {
    static constexpr std::uint32_t cancelled = 1;
    static constexpr std::uint32_t unanswered = 3;
    // The portal did not answer the call itself in time: its back end has not come up yet.
    static constexpr std::uint32_t noReply = 4;

    std::uint32_t code = 2;
    QVariantMap results;

    bool granted() const { return code == 0; }
};

// The desktop portal (xdg-desktop-portal) on one bus. Its requests answer through a Response signal on an
// object of their own, and its sessions report through signals; both are received on a thread the client
// owns, so that every call may block on any thread, the Qt application's included. Thread-safe.
class PortalClient {
public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";

    // `requestTimeout` bounds the wait for a request's answer, which may wait for the user.
    explicit PortalClient(QDBusConnection bus = QDBusConnection::sessionBus(),
                          std::chrono::milliseconds requestTimeout = std::chrono::seconds(120));
    ~PortalClient();
    PortalClient(const PortalClient&) = delete;
    PortalClient& operator=(const PortalClient&) = delete;

    QDBusConnection& bus() { return bus_; }

    // A plain call's patience: one that answers at all answers at once; only a request's answer may wait
    // for the user.
    static constexpr std::chrono::milliseconds callPatience{5000};

    // Calls a method whose last argument is its options, with a handle token of our own added, and waits
    // for the request's answer; nullopt when the call fails or a stop is requested, `noReply` when the
    // call itself is not answered within `patience`, `unanswered` when the request's answer does not come
    // in time. A request left unanswered is closed.
    std::optional<PortalResponse> request(const QString& interface, const QString& method,
                                          QVariantList arguments, QVariantMap options,
                                          std::stop_token stop = {},
                                          std::chrono::milliseconds patience = callPatience);
    // A plain method call on the portal object; nullopt when it fails.
    std::optional<QDBusMessage> call(const QString& interface, const QString& method,
                                     const QVariantList& arguments);
    // A property of one of the portal's interfaces; nullopt when the portal does not answer.
    std::optional<QVariant> property(const QString& interface, const QString& name);
    // A fresh token for the handle_token and session_handle_token options.
    QString token();

    // Receives a signal of the portal object (or of `objectPath`) on the client's thread until the
    // subscription is dropped.
    class Subscription {
    public:
        ~Subscription();
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        friend class PortalClient;
        Subscription(PortalClient& client, QString path, QString interface, QString name,
                     PortalSignalRelay* relay);
        PortalClient& client_;
        QString path_, interface_, name_;
        PortalSignalRelay* relay_;
    };
    std::unique_ptr<Subscription> subscribe(const QString& interface, const QString& name,
                                            std::function<void(const QDBusMessage&)> handler,
                                            const QString& objectPath = QString::fromLatin1(path));

private:
    QDBusMessage callWithin(const QString& interface, const QString& method, const QVariantList& arguments,
                            std::chrono::milliseconds patience);

    QDBusConnection bus_;
    const std::chrono::milliseconds requestTimeout_;
    QThread thread_;
    std::atomic<std::uint64_t> tokens_ = 0;
};

} // namespace platform
