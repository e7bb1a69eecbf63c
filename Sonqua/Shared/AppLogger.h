#pragma once

#include <string>

#include "Platform/Log/Logger.h"
#include "Sonqua/Shared/LogLevel.h"

namespace sonqua {

// The package's logger: every message goes to the process log under a subsystem and a
// category, and warnings and worse are mirrored to standard error as one readable line.
// Filtering and mirroring follow one process-wide configuration.
class AppLogger {
public:
    struct Configuration {
        LogLevel minimumLevel = LogLevel::debug;
        bool mirrorsToConsole = true;

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    AppLogger(std::string subsystem, std::string category);
    // Uses the current defaultSubsystem().
    explicit AppLogger(std::string category);

    const platform::Logger& osLogger() const { return osLogger_; }
    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    void debug(const std::string& message) const { log(LogLevel::debug, message); }
    void info(const std::string& message) const { log(LogLevel::info, message); }
    void notice(const std::string& message) const { log(LogLevel::notice, message); }
    void warning(const std::string& message) const { log(LogLevel::warning, message); }
    void error(const std::string& message) const { log(LogLevel::error, message); }
    void fault(const std::string& message) const { log(LogLevel::fault, message); }

    // Each get and set locks the configuration for that access alone.
    static LogLevel minimumLevel();
    static void setMinimumLevel(LogLevel level);
    static bool mirrorsToConsole();
    static void setMirrorsToConsole(bool mirrors);
    // Initially "com.ravensk"; read when a logger is made with a category only.
    static std::string defaultSubsystem();
    static void setDefaultSubsystem(std::string subsystem);

private:
    void log(LogLevel level, const std::string& message) const;
    static void logToConsoleSynchronously(LogLevel level, const std::string& category,
                                          const std::string& message);

    platform::Logger osLogger_;
    std::string subsystem_;
    std::string category_;
};

} // namespace sonqua
