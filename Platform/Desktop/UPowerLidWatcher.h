#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <mutex>

#include "Platform/Audio/LidState.h"

namespace platform {

// Receives UPower's property changes on the application's thread and passes lid changes on to one
// listener, until it is closed.
class UPowerLidWatcher : public QObject {
    Q_OBJECT

public:
    explicit UPowerLidWatcher(LidState::Listener listener);

    // After close() returns the listener is not running and is never called again.
    void close();

public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    std::mutex mutex_;
    LidState::Listener listener_;
};

} // namespace platform
