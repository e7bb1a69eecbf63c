/*
 * Drops messages below a process-wide minimum level, sends the rest to the logger's own platform
 * log and repeats those above notice on standard error. Level, mirroring and default subsystem sit
 * in one mutex-guarded state behind the static getters and setters. A changed level or mirroring
 * setting reaches existing loggers at their next message, while a new default subsystem affects
 * just the loggers made afterwards.
 */
#include "Sonqua/Shared/AppLogger.h"

#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "Sonqua/Shared/LogConsole.h"

namespace sonqua {
namespace {

struct SharedState {
    std::mutex lock;
    AppLogger::Configuration configuration;
    std::string defaultSubsystem = "com.ravensk";
};

// Built on first use, which the language makes thread-safe, so a logger constructed during static
// initialisation elsewhere finds it ready.
SharedState& shared() {
    static SharedState state;
    return state;
}

AppLogger::Configuration currentConfiguration() {
    std::lock_guard guard(shared().lock);
    return shared().configuration;
}

} // namespace

// Members initialise in declaration order, so osLogger_ reads both strings before the moves empty
// them.
AppLogger::AppLogger(std::string subsystem, std::string category)
    : osLogger_(subsystem, category), subsystem_(std::move(subsystem)), category_(std::move(category)) {}

AppLogger::AppLogger(std::string category) : AppLogger(defaultSubsystem(), std::move(category)) {}

LogLevel AppLogger::minimumLevel() {
    return currentConfiguration().minimumLevel;
}

void AppLogger::setMinimumLevel(LogLevel level) {
    std::lock_guard guard(shared().lock);
    shared().configuration.minimumLevel = level;
}

bool AppLogger::mirrorsToConsole() {
    return currentConfiguration().mirrorsToConsole;
}

void AppLogger::setMirrorsToConsole(bool mirrors) {
    std::lock_guard guard(shared().lock);
    shared().configuration.mirrorsToConsole = mirrors;
}

// Behind the same lock as the configuration: a plain static string would race with readers.
std::string AppLogger::defaultSubsystem() {
    std::lock_guard guard(shared().lock);
    return shared().defaultSubsystem;
}

void AppLogger::setDefaultSubsystem(std::string subsystem) {
    std::lock_guard guard(shared().lock);
    shared().defaultSubsystem = std::move(subsystem);
}

void AppLogger::log(LogLevel level, const std::string& message) const {
    // One snapshot keeps level and mirroring consistent for this message and releases the lock
    // before any output.
    Configuration configuration = currentConfiguration();
    if (level < configuration.minimumLevel) {
        return;
    }
    // Our own package's messages carry no user content, so they are shown in full.
    osLogger_.log(level.logType(), "{}", platform::log::pub(message));
    if (configuration.mirrorsToConsole && level > LogLevel::notice) {
        logToConsoleSynchronously(level, category_, message);
    }
}

void AppLogger::logToConsoleSynchronously(LogLevel level, const std::string& category,
                                          const std::string& message) {
    if (auto failure = LogConsole::writeToStandardError(
            LogConsole::line(level, category, message, platform::Date::now()))) {
        fmt::print(stdout, "Failed to write to stderr: {}\n", *failure);
        std::fflush(stdout);
    }
}

} // namespace sonqua
