#pragma once

#include <QDBusConnection>

#include <optional>

#include "Platform/Foundation/SleepInhibitor.h"

namespace platform {

// Holds off idle sleep through logind on the system bus: Inhibit("sleep:idle", "Tamsel Voice", reason,
// "block") hands back a file descriptor that keeps the lock while it is open, and the inhibition closes
// it. Without a bus or without logind the request fails with the reason. Install it with
// SleepInhibitor::install once the application exists; without a bus given, the system bus is connected
// at the first request, not at the app's start.
class LogindSleepInhibitor final : public SleepInhibitor {
public:
    explicit LogindSleepInhibitor(std::optional<QDBusConnection> bus = std::nullopt);

    std::unique_ptr<Inhibition> preventIdleSleep(const std::string& reason) override;

private:
    QDBusConnection bus() const;

    const std::optional<QDBusConnection> bus_;
};

} // namespace platform
