#pragma once

#include <string>
#include <utility>

#include "Platform/Log/LogArgument.h"
#include "Platform/Log/LogType.h"

namespace platform {

// A handle on the process log for one subsystem and category, like the unified log's
// logger. Copyable and cheap to keep; logging never fails for the caller.
//   Logger logger("com.tamselvoice", "app");
//   logger.error("store open failed: {}", log::pub(error.what()));
class Logger {
public:
    Logger(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    // Whether messages of this type are kept at all; a disabled message is never formatted.
    bool isEnabled(LogType type) const;

    template <typename... Args> void log(LogType type, log::Format<Args...> format, Args&&... args) const {
        if (!isEnabled(type)) {
            return;
        }
        try {
            write(type, log::formatMessage(format, args...));
        } catch (...) {
            // A message that cannot be formatted is lost; the caller carries on.
        }
    }
    template <typename... Args> void debug(log::Format<Args...> format, Args&&... args) const {
        log(LogType::debug, format, std::forward<Args>(args)...);
    }
    template <typename... Args> void info(log::Format<Args...> format, Args&&... args) const {
        log(LogType::info, format, std::forward<Args>(args)...);
    }
    // The unified log's default type.
    template <typename... Args> void notice(log::Format<Args...> format, Args&&... args) const {
        log(LogType::notice, format, std::forward<Args>(args)...);
    }
    template <typename... Args> void error(log::Format<Args...> format, Args&&... args) const {
        log(LogType::error, format, std::forward<Args>(args)...);
    }
    template <typename... Args> void fault(log::Format<Args...> format, Args&&... args) const {
        log(LogType::fault, format, std::forward<Args>(args)...);
    }

private:
    void write(LogType type, std::string message) const;

    std::string subsystem_;
    std::string category_;
};

} // namespace platform
