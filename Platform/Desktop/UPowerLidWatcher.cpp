#include "Platform/Desktop/UPowerLidWatcher.h"

namespace platform {

UPowerLidWatcher::UPowerLidWatcher(LidState::Listener listener) : listener_(std::move(listener)) {}

void UPowerLidWatcher::close() {
    std::lock_guard lock(mutex_);
    listener_ = nullptr;
}

void UPowerLidWatcher::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated) {
    const QString lid = QStringLiteral("LidIsClosed");
    if (interface != QStringLiteral("org.freedesktop.UPower") ||
        (!changed.contains(lid) && !invalidated.contains(lid))) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (listener_) {
        listener_();
    }
}

} // namespace platform
