/*
 * Passes a logger's calls to the shared store, stamping each message with the time, the logger's
 * names and the process ID.
 */
#include "Platform/Log/Logger.h"

#include <unistd.h>

#include "Platform/Log/LogStore.h"

namespace platform {

bool Logger::isEnabled(LogType type) const {
    return LogStore::shared().isEnabled(type);
}

void Logger::write(LogType type, std::string message) const {
    LogStore::shared().record(
        LogEntry{Date::now(), type, subsystem_, category_, std::move(message), static_cast<int>(::getpid())});
}

} // namespace platform
