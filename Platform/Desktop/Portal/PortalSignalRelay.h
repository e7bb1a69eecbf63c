#pragma once

#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace platform {

// Hands the D-Bus signals it is connected to to a function, on the thread the relay lives on.
class PortalSignalRelay : public QObject {
    Q_OBJECT

public:
    explicit PortalSignalRelay(std::function<void(const QDBusMessage&)> handler);

public slots:
    void deliver(const QDBusMessage& message);

private:
    std::function<void(const QDBusMessage&)> handler_;
};

} // namespace platform
