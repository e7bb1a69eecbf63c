#pragma once

#include <QDBusConnection>

#include "Platform/Foundation/SleepInhibitor.h"

namespace platform {

// Holds off idle sleep through logind on the system bus: Inhibit("sleep:idle", "Tamsel Voice", reason,
// "block") hands back a file descriptor that keeps the lock while it is open, and the inhibition closes
// it. Without a bus or without logind the request fails with the reason. Install it with
// SleepInhibitor::install once the application exists.
class LogindSleepInhibitor final : public SleepInhibitor {
public:
    explicit LogindSleepInhibitor(QDBusConnection bus = QDBusConnection::systemBus());

    std::unique_ptr<Inhibition> preventIdleSleep(const std::string& reason) override;

private:
    QDBusConnection bus_;
};

} // namespace platform
