#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Log/LogEntry.h"
#include "Platform/Log/LogFile.h"
#include "Platform/Log/LogRing.h"
#include "Platform/Log/LogSink.h"

namespace platform {

// The process log every Logger writes to: an in-memory ring of recent entries, the log
// file under $XDG_STATE_HOME/<bundle identifier>/, and any added sinks. Thread safe.
class LogStore {
public:
    static constexpr std::size_t ringCapacity = 1000;

    struct Configuration {
        // Types below this one are off: Logger::isEnabled answers false and nothing is formatted.
        LogType minimumType = LogType::info;
        bool writesRing = true;
        bool writesFile = true;
        // nullopt: $XDG_STATE_HOME/<bundle identifier>, looked up at each use.
        std::optional<std::filesystem::path> fileDirectory;
        std::uintmax_t fileSizeLimit = LogFile::defaultSizeLimit;

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    static LogStore& shared();

    Configuration configuration() const;
    void setConfiguration(Configuration configuration);

    bool isEnabled(LogType type) const {
        return static_cast<int>(type) >= minimumType_.load(std::memory_order_relaxed);
    }

    // Hands the entry to every sink that is on. Never throws.
    void record(const LogEntry& entry) noexcept;

    // The ring's entries, oldest first.
    std::vector<LogEntry> recentEntries() const;
    // The log file's entries from `since` on, of `subsystem` when given, oldest first; these
    // include earlier runs and other processes of the same bundle. Throws FileError when the
    // file cannot be read.
    std::vector<LogEntry> entries(Date since, const std::optional<std::string>& subsystem) const;
    LogFile file() const;

    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);

    // $XDG_STATE_HOME/<bundle identifier>, "com.tamselvoice.app.dev" when the process has no bundle.
    static std::filesystem::path defaultFileDirectory();

private:
    LogStore();
    static LogFile fileFor(const Configuration& configuration);

    mutable std::mutex mutex_;
    Configuration configuration_;
    std::atomic<int> minimumType_;
    LogRing ring_{ringCapacity};
    std::vector<std::shared_ptr<LogSink>> sinks_;
};

} // namespace platform
