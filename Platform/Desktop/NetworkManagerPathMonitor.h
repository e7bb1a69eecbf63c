#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>

#include "Platform/Net/PathMonitor.h"

namespace platform {

// The network path as NetworkManager tells it on the system bus: each watch reads the manager's State
// first and then follows its StateChanged signal. States from 50 (connected to the local network) up
// are usable. Without NetworkManager the first update is unusable and none follows until it starts.
// Updates run on the thread that started the watch, through its Qt event loop.
class NetworkManagerPathMonitor final : public PathMonitor {
public:
    explicit NetworkManagerPathMonitor(QDBusConnection bus = QDBusConnection::systemBus());

    std::unique_ptr<Watch> start(UpdateHandler update) override;

    // NetworkManager's NMState: 50 NM_STATE_CONNECTED_LOCAL, 60 _SITE, 70 _GLOBAL.
    static PathStatus status(unsigned state);

private:
    QDBusConnection bus_;
};

// One watch of the monitor above. The reply to its State read is the first update; a signal that
// arrives before that reply is already counted in it, since the manager sent it before answering.
class NetworkManagerWatch final : public QObject, public PathMonitor::Watch {
    Q_OBJECT

public:
    NetworkManagerWatch(QDBusConnection bus, PathMonitor::UpdateHandler update);
    ~NetworkManagerWatch() override;

public Q_SLOTS:
    void stateChanged(uint state);

private:
    void stateRead(const QVariant& state);

    QDBusConnection bus_;
    PathMonitor::UpdateHandler update_;
    bool first_ = true;
};

} // namespace platform
