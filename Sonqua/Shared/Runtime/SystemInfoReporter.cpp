/*
 * Logs the host summary for the first caller only, setting the flag under the lock and building
 * and writing the line after releasing it.
 */
#include "Sonqua/Shared/Runtime/SystemInfoReporter.h"

#include "Sonqua/Shared/Runtime/SystemInfo.h"

namespace sonqua {

SystemInfoReporter& SystemInfoReporter::shared() {
    static SystemInfoReporter reporter;
    return reporter;
}

void SystemInfoReporter::logOnce(const AppLogger& logger) {
    {
        std::lock_guard guard(mutex_);
        if (didLog_) {
            return;
        }
        didLog_ = true;
    }
    logger.info("Host environment: " + SystemInfo::summary());
}

} // namespace sonqua
