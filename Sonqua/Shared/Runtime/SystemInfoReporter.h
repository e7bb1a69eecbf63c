#pragma once

#include <mutex>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// Writes the host line once: the first logOnce logs it, every later one does nothing.
class SystemInfoReporter {
public:
    // The process-wide reporter behind SystemInfo::logOnce.
    static SystemInfoReporter& shared();

    SystemInfoReporter() = default;
    SystemInfoReporter(const SystemInfoReporter&) = delete;
    SystemInfoReporter& operator=(const SystemInfoReporter&) = delete;

    void logOnce(const AppLogger& logger);

private:
    std::mutex mutex_;
    bool didLog_ = false;
};

} // namespace sonqua
