/*
 * Writes a prefixed message to standard error in a single call and flushes it, falling back to a
 * logged warning when either step fails.
 */
#include "Sonqua/Diarizer/Offline/OfflineProfileLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

void emitOfflineProfileLog(const std::string& message, const std::string& category) {
    const std::string line = "[Profiling] " + message + "\n";
    if (std::fwrite(line.data(), 1, line.size(), stderr) != line.size() || std::fflush(stderr) != 0) {
        // Copied at once, because building the logger and the message could overwrite errno.
        const int error = errno;
        AppLogger(category).warning(std::string("Failed to write profiling log: ") + std::strerror(error));
    }
}

} // namespace sonqua
